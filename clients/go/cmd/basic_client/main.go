// basic_client drives a remote car of the REDeze simulator by the basic
// autopilot's law, bit for bit: the Go client's proof against the document.
//
// Usage: basic_client ADDRESS   (unix:PATH or tcp:HOST:PORT)
// Exit: 0 when the simulator ended the run, 1 when the link failed, 64 for a bad argument.
package main

import (
	"fmt"
	"os"
	"strings"

	"redeze/clients/go/remote"
)

func main() {
	if len(os.Args) != 2 || strings.HasPrefix(os.Args[1], "-") {
		fmt.Fprintln(os.Stderr, "usage: basic_client ADDRESS   (unix:PATH or tcp:HOST:PORT)")
		os.Exit(64)
	}
	c, err := remote.Connect(os.Args[1], "basic_client.go", "")
	if err != nil {
		fmt.Fprintln(os.Stderr, "basic_client.go:", err)
		os.Exit(1)
	}
	defer c.Close()
	for {
		m, err := c.Next()
		if err != nil {
			fmt.Fprintln(os.Stderr, "basic_client.go:", err)
			os.Exit(1)
		}
		switch m.Kind {
		case remote.KindObservation:
			s, t := remote.BasicLaw(m.Observation.Left, m.Observation.Right, m.Observation.Speed)
			if err := c.Command(m.Observation, s, t); err != nil {
				fmt.Fprintln(os.Stderr, "basic_client.go:", err)
				os.Exit(1)
			}
		case remote.KindRestart:
		default:
			return
		}
	}
}
