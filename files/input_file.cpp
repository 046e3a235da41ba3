#include "files/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
#ifndef _WIN32
std::string kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISCHR(mode))
        return "a character device";
    return "not a file of a known kind";
}

// Closes the descriptor when it goes.
struct descriptor
{
    int fd;
    ~descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};
#endif
}  // namespace

input_fault read_input_file(const std::string& path, std::size_t cap, std::string& bytes, std::string& detail)
{
    bytes.clear();
    detail.clear();
#ifdef _WIN32
    // No FIFOs to wait on: the file system's word on the path is enough.
    namespace fs = std::filesystem;
    std::error_code fault;
    const fs::file_status status = fs::status(path, fault);
    if (!fs::exists(status))
        return input_fault::missing;
    if (!fs::is_regular_file(status))
    {
        detail = fs::is_directory(status) ? "a folder" : "not a file of a known kind";
        return input_fault::not_a_file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        detail = std::strerror(errno);
        return input_fault::cannot_open;
    }
    bytes.resize(cap + 1);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
    {
        detail = std::strerror(errno);
        return input_fault::cannot_read;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
#else
    const descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
    {
        detail = std::strerror(errno);
        return errno == ENOENT ? input_fault::missing : input_fault::cannot_open;
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0)
    {
        detail = std::strerror(errno);
        return input_fault::cannot_read;
    }
    if (!S_ISREG(status.st_mode))
    {
        detail = kind_of(status.st_mode);
        return input_fault::not_a_file;
    }
    // A regular file never blocks; the flag is taken away all the same, so
    // that a read is a plain read.
    fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    // The size fstat gave is a guess (a file may grow while it is read):
    // read in blocks until the end, or one byte past the cap.
    const std::size_t block = 1 << 16;
    if (status.st_size >= 0)
        bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), cap) + 1);
    for (;;)
    {
        const std::size_t done = bytes.size();
        const std::size_t want = std::min(block, cap + 1 - done);
        bytes.resize(done + want);
        const ssize_t got = read(file.fd, &bytes[done], want);
        if (got < 0 && errno == EINTR)
        {
            bytes.resize(done);
            continue;
        }
        if (got < 0)
        {
            detail = std::strerror(errno);
            bytes.clear();
            return input_fault::cannot_read;
        }
        bytes.resize(done + static_cast<std::size_t>(got));
        if (got == 0 || bytes.size() > cap)
            break;
    }
#endif
    if (bytes.size() > cap)
    {
        bytes.clear();
        return input_fault::too_large;
    }
    return input_fault::none;
}

std::string input_fault_text(input_fault fault, const std::string& detail, std::size_t cap)
{
    switch (fault)
    {
    case input_fault::none:
        return "";
    case input_fault::missing:
        return "cannot be read: " + std::string(std::strerror(ENOENT));
    case input_fault::cannot_open:
    case input_fault::cannot_read:
        return "cannot be read: " + detail;
    case input_fault::not_a_file:
        return "is " + detail + ", not a file";
    case input_fault::too_large:
        if (cap >= (1u << 20) && cap % (1u << 20) == 0)
            return "larger than " + std::to_string(cap >> 20) + " MiB";
        if (cap >= 1024 && cap % 1024 == 0)
            return "larger than " + std::to_string(cap >> 10) + " KiB";
        return "larger than " + std::to_string(cap) + " bytes";
    }
    return "";
}
