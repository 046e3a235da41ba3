#include "plugin/platform_library.h"

#ifdef _WIN32
#include <windows.h>

namespace
{
std::string last_error_text()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}
}  // namespace

void* platform_open_library(const std::string& path, std::string& error)
{
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        error = last_error_text();
    return reinterpret_cast<void*>(library);
}

void* platform_find_symbol(void* library, const char* name, std::string& error)
{
    FARPROC symbol = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    if (!symbol)
        error = last_error_text();
    return reinterpret_cast<void*>(symbol);
}

platform_symbol_kind platform_symbol_kind_of(void*)
{
    // PE exports carry no type.
    return platform_symbol_kind::unknown;
}

#else
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <link.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/run_files.h"

void* platform_open_library(const std::string& path, std::string& error)
{
    // A file named by a path is looked at first, opened without waiting: the
    // loader's own open() would wait for ever on a FIFO nobody writes (and a
    // stop request could not end that wait). A bare name is the loader's to
    // look for.
    if (path.find('/') != std::string::npos)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        const bool regular = fd < 0 || (fstat(fd, &status) == 0 && S_ISREG(status.st_mode));
        if (fd >= 0)
            close(fd);
        if (!regular)
        {
            error = path + ": " + file_kind(path) + ", not a file";
            return nullptr;
        }
    }
    // RTLD_LOCAL: two plug-ins may both define the same helper names.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* reason = dlerror();
        error = reason ? reason : "unknown error";
    }
    return library;
}

void* platform_find_symbol(void* library, const char* name, std::string& error)
{
    dlerror();  // a null symbol value is legal; only dlerror tells a failure apart
    void* symbol = dlsym(library, name);
    if (const char* reason = dlerror())
    {
        error = reason;
        return nullptr;
    }
    if (!symbol)
        error = std::string("symbol ") + name + " is null";
    return symbol;
}

platform_symbol_kind platform_symbol_kind_of(void* symbol)
{
#if defined(__GLIBC__)
    // The ELF symbol table entry that dlsym resolved to says what it is.
    Dl_info info;
    void* found = nullptr;
    if (!dladdr1(symbol, &info, &found, RTLD_DL_SYMENT) || !found)
        return platform_symbol_kind::unknown;
    const ElfW(Sym)* entry = static_cast<const ElfW(Sym)*>(found);
    switch (ELF64_ST_TYPE(entry->st_info))
    {
    case STT_FUNC:
    case STT_GNU_IFUNC:
        return platform_symbol_kind::function;
    case STT_OBJECT:
    case STT_COMMON:
    case STT_TLS:
        return platform_symbol_kind::data;
    default:
        return platform_symbol_kind::unknown;
    }
#else
    (void)symbol;
    return platform_symbol_kind::unknown;
#endif
}
#endif
