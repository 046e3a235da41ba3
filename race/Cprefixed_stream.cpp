#include "race/Cprefixed_stream.h"

#include <utility>

Cprefixed_stream::Cprefixed_stream(std::ostream& target, std::string prefix)
    : std::ostream(nullptr), lines(target, std::move(prefix))
{
    rdbuf(&lines);
}

Cprefixed_stream::buffer::buffer(std::ostream& out, std::string text) : target(out), prefix(std::move(text))
{
}

Cprefixed_stream::buffer::int_type Cprefixed_stream::buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (line_start)
        target << prefix;
    const char ch = traits_type::to_char_type(c);
    target.put(ch);
    line_start = ch == '\n';
    return target ? c : traits_type::eof();
}

int Cprefixed_stream::buffer::sync()
{
    target.flush();
    return target ? 0 : -1;
}
