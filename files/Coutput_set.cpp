#include "files/Coutput_set.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "files/run_files.h"

namespace fs = std::filesystem;

namespace
{
// Six letters no other temporary of this process or another has had yet
// (O_EXCL decides): the process, the time and a count mixed.
std::string suffix(unsigned attempt)
{
    static std::atomic<unsigned long long> count{0};
#ifdef _WIN32
    const unsigned long long pid = static_cast<unsigned long long>(_getpid());
#else
    const unsigned long long pid = static_cast<unsigned long long>(getpid());
#endif
    unsigned long long x =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (pid << 32) ^ (++count * 0x9E3779B97F4A7C15ull) ^ attempt;
    // splitmix64's finaliser spreads the bits over all six letters.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    const char* const letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text(6, 'a');
    for (char& c : text)
    {
        c = letters[x % 62];
        x /= 62;
    }
    return text;
}

// Creates a new file at base + ".tmp-XXXXXX" (mode 0666 less the umask, as
// any program's new file); its descriptor, or -1 with errno.
int create_temporary(const std::string& base, std::string& name)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt)
    {
        name = base + ".tmp-" + suffix(attempt);
#ifdef _WIN32
        const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
#else
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
#ifdef _WIN32
        const int got = _write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
#else
        const ssize_t got = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

int close_file(int fd)
{
#ifdef _WIN32
    return _close(fd);
#else
    return close(fd);
#endif
}
}  // namespace

Coutput_set::~Coutput_set()
{
    abandon();
}

std::string Coutput_set::cannot_write(const std::string& path, const std::string& reason) const
{
    return "cannot write " + (what.empty() ? std::string() : "the " + what + " ") + "'" + path +
           "': " + reason;
}

bool Coutput_set::begin(const std::string& path, std::string& temporary, std::string& error)
{
    std::string target;
    if (!output_target(path, target, error))
    {
        error = cannot_write(path, error);
        return false;
    }
    std::error_code fault;
    if (fs::is_directory(target, fault))
    {
        error = cannot_write(path, "it is a folder");
        return false;
    }
    const int fd = create_temporary(target, temporary);
    if (fd < 0)
    {
        error = cannot_write(path, std::strerror(errno));
        return false;
    }
    if (close_file(fd) != 0)
    {
        error = cannot_write(path, std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    entries.push_back({path, target, temporary});
    return true;
}

bool Coutput_set::write(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string temporary;
    if (!begin(path, temporary, error))
        return false;
#ifdef _WIN32
    const int fd = _open(temporary.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
#else
    const int fd = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
#endif
    bool written = fd >= 0 && write_all(fd, bytes);
    int reason = errno;
    if (fd >= 0 && close_file(fd) != 0 && written)
    {
        written = false;
        reason = errno;
    }
    if (!written)
    {
        std::remove(temporary.c_str());
        entries.pop_back();
        error = cannot_write(path, std::strerror(reason));
        return false;
    }
    return true;
}

bool Coutput_set::commit(std::string& error)
{
    // The old file of each final name, kept under a second name until all
    // are in place; empty where there was none (or no hard link could be
    // made: that one cannot be put back).
    std::vector<std::string> kept(entries.size());
    std::vector<bool> existed(entries.size(), false);
    std::size_t renamed = 0;
    std::string failure;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const entry& e = entries[i];
        std::error_code fault;
        existed[i] = fs::exists(fs::symlink_status(e.target, fault));
        if (existed[i])
        {
            const std::string name = e.target + ".old-" + e.temporary.substr(e.temporary.size() - 6);
            fs::create_hard_link(e.target, name, fault);
            if (!fault)
                kept[i] = name;
        }
    }
    for (; renamed < entries.size(); ++renamed)
    {
        const entry& e = entries[renamed];
        std::error_code fault;
        fs::rename(e.temporary, e.target, fault);
        if (fault)
        {
            failure = cannot_write(e.path, fault.message());
            break;
        }
    }
    const bool all = renamed == entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        std::error_code fault;
        if (!all && i < renamed)
        {
            // Put back as it was: the old file, or no file.
            if (!kept[i].empty())
                fs::rename(kept[i], entries[i].target, fault);
            else if (!existed[i])
                fs::remove(entries[i].target, fault);
        }
        else if (!all)
            fs::remove(entries[i].temporary, fault);
        if (!kept[i].empty())
            fs::remove(kept[i], fault);
    }
    entries.clear();
    if (!all)
        error = failure;
    return all;
}

void Coutput_set::abandon()
{
    for (const entry& e : entries)
        std::remove(e.temporary.c_str());
    entries.clear();
}

bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error)
{
    Coutput_set set;
    return set.write(path, bytes, error) && set.commit(error);
}
