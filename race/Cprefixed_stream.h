#ifndef REDEZE_RACE_CPREFIXED_STREAM_H
#define REDEZE_RACE_CPREFIXED_STREAM_H

#include <ostream>
#include <streambuf>
#include <string>

// An output stream that writes each line to another stream with a prefix in
// front: the console lines of a race's cars ("car 2: #1 4.512 (4.512)").
// Flushing it flushes the other stream. Not for concurrent use.
class Cprefixed_stream : public std::ostream
{
public:
    Cprefixed_stream(std::ostream& target, std::string prefix);
    Cprefixed_stream(const Cprefixed_stream&) = delete;
    Cprefixed_stream& operator=(const Cprefixed_stream&) = delete;

private:
    class buffer : public std::streambuf
    {
    public:
        buffer(std::ostream& target, std::string prefix);

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        std::ostream& target;
        std::string prefix;
        bool line_start = true;
    };
    buffer lines;
};

#endif
