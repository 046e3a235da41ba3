#include "record/Cline_file.h"

#include <cerrno>
#include <cstring>

Cline_file::~Cline_file()
{
    close();
}

bool Cline_file::open(const std::string& file_path, const std::string& header)
{
    close();
    path = file_path;
    used = 0;
    failure.clear();
    file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail();
    // Whole buffers go straight to the file.
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (!buffer)
        buffer.reset(new char[buffer_bytes]);
    return write(header.data(), header.size());
}

bool Cline_file::flush()
{
    const std::size_t length = used;
    used = 0;
    return std::fwrite(buffer.get(), 1, length, file) == length || fail();
}

bool Cline_file::close()
{
    if (!file)
        return true;
    bool written = flush();
    written = std::fflush(file) == 0 && !std::ferror(file) && written;
    written = std::fclose(file) == 0 && written;
    file = nullptr;
    if (!written && failure.empty())
        fail();
    return written;
}

bool Cline_file::fail()
{
    failure = "cannot write the " + kind + " file '" + path + "': " + std::strerror(errno);
    return false;
}
