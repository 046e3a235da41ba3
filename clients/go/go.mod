module redeze/clients/go

go 1.19
