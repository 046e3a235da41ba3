#include "input/xml_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <IrrCompileConfig.h>

// This walk mirrors, step by step, the XML reader of the engine's 1.8 series
// (CXMLReaderImpl): another series parses differently, and the walk would
// then vouch for files its reader cannot survive. Revisit it before building
// against any other engine.
static_assert(IRRLICHT_VERSION_MAJOR == 1 && IRRLICHT_VERSION_MINOR == 8,
              "input/xml_check.cpp mirrors the XML reader of Irrlicht 1.8.x only");

namespace
{
// The reader's characters are wchar_t; it widens (or, for UTF-32 where
// wchar_t has 16 bits, truncates) each source unit to one.
using text = std::vector<wchar_t>;

bool host_is_little_endian()
{
    const std::uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

template <class Unit>
Unit unit_at(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    Unit value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <class Unit>
Unit swapped(Unit value)
{
    Unit result = 0;
    for (std::size_t i = 0; i < sizeof(Unit); ++i)
        result = static_cast<Unit>((result << 8) | ((value >> (8 * i)) & 0xFF));
    return result;
}

// The units of a wide source after the reader's in-place byte swap, which
// runs up to the first zero unit with no other bound: false if it would
// leave the buffer.
template <class Unit>
bool decode_wide(const std::vector<unsigned char>& bytes, std::size_t first, std::size_t count,
                 bool needs_swap, text& out)
{
    out.clear();
    bool swapping = needs_swap;
    for (std::size_t i = 0; i < count; ++i)
    {
        Unit unit = unit_at<Unit>(bytes, first + i * sizeof(Unit));
        if (swapping)
        {
            if (unit == 0)
                swapping = false;
            else
                unit = swapped(unit);
        }
        out.push_back(static_cast<wchar_t>(unit));
    }
    return !swapping;
}

// The reader's text: the file, four zero bytes, converted by byte order mark.
bool decode(const char* data, std::size_t size, text& out)
{
    std::vector<unsigned char> bytes(reinterpret_cast<const unsigned char*>(data),
                                     reinterpret_cast<const unsigned char*>(data) + size);
    bytes.insert(bytes.end(), 4, 0);
    const std::size_t padded = bytes.size();
    const bool little = host_is_little_endian();

    const std::uint32_t u32 = unit_at<std::uint32_t>(bytes, 0);
    const std::uint16_t u16 = unit_at<std::uint16_t>(bytes, 0);
    if (u32 == 0xFFFE0000u || u32 == 0x0000FEFFu)
        return decode_wide<std::uint32_t>(bytes, 4, padded / 4 - 1, (u32 == 0xFFFE0000u) == little, out);
    if (u16 == 0xFFFE || u16 == 0xFEFF)
        return decode_wide<std::uint16_t>(bytes, 2, padded / 2 - 1, (u16 == 0xFFFE) == little, out);
    const std::size_t skip = (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ? 3 : 0;
    out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
    return true;
}

bool is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// A bounds-checked walk of the reader's node parser. Every position the
// reader would look at must lie inside the text, and every string it cuts
// must have a length of at least 0.
class Cwalk
{
public:
    explicit Cwalk(const text& t) : t(t) {}

    bool safe()
    {
        // read(): stops at the last character or a zero.
        while (p + 1 < t.size() && t[p] != 0)
            if (!node())
                return false;
        return true;
    }

private:
    bool at(std::size_t i, wchar_t& c) const
    {
        if (i >= t.size())
            return false;
        c = t[i];
        return true;
    }

    bool node()
    {
        wchar_t c;
        while (at(p, c) && c != L'<' && c != 0)
            ++p;
        if (!at(p, c))
            return false;
        if (c == 0)
        {
            p = t.size();  // read() returns false from now on
            return true;
        }
        // Text before the tag is a node of its own (unless it is all
        // blanks); either way the tag is parsed on this or the next call.
        ++p;
        if (!at(p, c))
            return false;
        if (c == L'/' || c == L'?')
            return to_closing_bracket(c == L'/' ? 1 : 0);
        if (c == L'!')
        {
            wchar_t next;
            if (!at(p + 1, next))
                return false;
            return next == L'[' ? cdata() : comment();
        }
        return element();
    }

    // </name> and <?...>: up to the next '>', then past it.
    bool to_closing_bracket(std::size_t skip)
    {
        p += skip;
        wchar_t c;
        while (at(p, c) && c != L'>')
            ++p;
        if (!at(p, c))
            return false;
        ++p;
        return true;
    }

    bool comment()
    {
        ++p;
        const std::size_t begin = p;
        int depth = 1;
        wchar_t c;
        while (depth)
        {
            if (!at(p, c))
                return false;
            if (c == L'>')
                --depth;
            else if (c == L'<')
                ++depth;
            ++p;
        }
        // The reader cuts the text between "<!--" and "-->".
        return p >= begin + 5;
    }

    bool cdata()
    {
        wchar_t c;
        for (int skipped = 0; skipped < 8; ++skipped)
        {
            if (!at(p, c))
                return false;
            if (c == 0)
                return true;
            ++p;
        }
        if (!at(p, c))
            return false;
        if (c == 0)
            return true;
        const std::size_t begin = p;
        while (at(p, c) && c != 0)
        {
            if (c == L'>' && t[p - 1] == L']' && t[p - 2] == L']')
                return p - 2 >= begin && (++p, true);
            ++p;
        }
        return at(p, c);
    }

    bool element()
    {
        wchar_t c;
        while (at(p, c) && c != L'>' && !is_blank(c))
            ++p;
        if (!at(p, c))
            return false;
        while (at(p, c) && c != L'>')
        {
            if (is_blank(c))
            {
                ++p;
                continue;
            }
            if (c == L'/')
            {
                // "/>": the reader steps over the '/' and, blindly, one more.
                p += 2;
                return true;
            }
            while (at(p, c) && !is_blank(c) && c != L'=')
                ++p;
            if (!at(p, c))
                return false;
            ++p;
            while (at(p, c) && c != L'"' && c != L'\'' && c != 0)
                ++p;
            if (!at(p, c))
                return false;
            if (c == 0)
                return true;  // the reader gives up on this element here
            const wchar_t quote = c;
            ++p;
            while (at(p, c) && c != quote && c != 0)
                ++p;
            if (!at(p, c))
                return false;
            if (c == 0)
                return true;
            ++p;
        }
        if (!at(p, c))
            return false;
        ++p;
        return true;
    }

    const text& t;
    std::size_t p = 0;
};
}  // namespace

bool engine_can_read_xml(const char* data, std::size_t size)
{
    text t;
    if (!decode(data, size, t))
        return false;
    return Cwalk(t).safe();
}
