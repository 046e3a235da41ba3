#ifndef REDEZE_PLUGIN_PLATFORM_LIBRARY_H
#define REDEZE_PLUGIN_PLATFORM_LIBRARY_H

#include <string>

// Shared libraries loaded at run time (dlopen on POSIX, LoadLibrary on
// Windows): the one place for these system calls.

// Opens the library at path; null on failure, with the system's reason in
// error. A library that is opened is never closed again: objects it made may
// still be in use until the process ends.
void* platform_open_library(const std::string& path, std::string& error);

// Address of the exported C symbol name in an opened library; null when the
// library does not export it, with the reason in error.
void* platform_find_symbol(void* library, const char* name, std::string& error);

// What the loader knows about an exported symbol's kind.
enum class platform_symbol_kind
{
    function,
    data,     // an object, not code: calling it would crash
    unknown,  // the platform cannot tell
};
platform_symbol_kind platform_symbol_kind_of(void* symbol);

#endif
