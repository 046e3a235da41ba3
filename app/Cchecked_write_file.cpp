#include "app/Cchecked_write_file.h"

#include <cerrno>
#include <cstring>

Cchecked_write_file::Cchecked_write_file(const irr::io::path& file_name)
    : name(file_name), file(std::fopen(file_name.c_str(), "wb")), reason()
{
    if (!file)
        fail();
    else
        std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
}

Cchecked_write_file::~Cchecked_write_file()
{
    close();
}

irr::s32 Cchecked_write_file::write(const void* buffer, irr::u32 size_to_write)
{
    if (!file || failed())
        return 0;
    const std::size_t written = std::fwrite(buffer, 1, size_to_write, file);
    if (written != size_to_write)
        fail();
    return static_cast<irr::s32>(written);
}

bool Cchecked_write_file::seek(long final_position, bool relative_movement)
{
    return file && std::fseek(file, final_position, relative_movement ? SEEK_CUR : SEEK_SET) == 0;
}

long Cchecked_write_file::getPos() const
{
    return file ? std::ftell(file) : -1;
}

bool Cchecked_write_file::close()
{
    if (file)
    {
        if (std::fflush(file) != 0 && !failed())
            fail();
        if (std::fclose(file) != 0 && !failed())
            fail();
        file = nullptr;
    }
    return !failed();
}

void Cchecked_write_file::fail()
{
    if (reason.empty())
        reason = errno ? std::strerror(errno) : "write error";
}
