#ifndef REDEZE_RECORD_CLINE_FILE_H
#define REDEZE_RECORD_CLINE_FILE_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// A file of lines or records a session writes as it steps (the trace, the
// replay file): created anew with its header, its lines gathered in a 16 KiB buffer
// of its own (a frame's line costs a copy, not a locked stdio call) and
// written out whole, and closed with every write checked. Each failure leaves one line, naming the
// file ("cannot write the trace file 'PATH': reason").
class Cline_file
{
public:
    // what: the file's name in messages ("trace", "replay").
    explicit Cline_file(std::string what) : kind(std::move(what)) {}
    ~Cline_file();
    Cline_file(const Cline_file&) = delete;
    Cline_file& operator=(const Cline_file&) = delete;

    // (Re)creates the file at path with header; false with error().
    bool open(const std::string& path, const std::string& header);
    // Appends length bytes (at most buffer_bytes); false with error().
    bool write(const void* text, std::size_t length)
    {
        if (used + length > buffer_bytes && !flush())
            return false;
        std::memcpy(buffer.get() + used, text, length);
        used += length;
        return true;
    }
    static constexpr std::size_t buffer_bytes = 1 << 14;
    // Writes out and closes; false with error() when a write or the close
    // failed. Nothing to do (true) when no file is open.
    bool close();

    bool is_open() const { return file != nullptr; }
    const std::string& error() const { return failure; }

private:
    bool fail();
    bool flush();

    std::string kind;
    std::string path;
    std::FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    std::string failure;
};

#endif
