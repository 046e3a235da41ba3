#ifndef REDEZE_SESSION_CCONSOLE_GATE_H
#define REDEZE_SESSION_CCONSOLE_GATE_H

#include <streambuf>

// Swallows what is written to std::cout (the application's start-up and lap
// lines) for as long as it lives, when closed; an open gate changes nothing.
// Not for concurrent use: std::cout has one buffer per process.
class Cconsole_gate
{
public:
    explicit Cconsole_gate(bool open);
    ~Cconsole_gate();
    Cconsole_gate(const Cconsole_gate&) = delete;
    Cconsole_gate& operator=(const Cconsole_gate&) = delete;

private:
    struct null_buffer : std::streambuf
    {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } sink;
    std::streambuf* previous;
};

#endif
