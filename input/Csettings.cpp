#include "input/Csettings.h"

#include <cstring>
#include <iostream>
#include <vector>

#include "input/xml_check.h"

using namespace irr;

namespace
{
const wchar_t* const joystick_section = L"joystick";

// The low byte of each character: the file is read as wide text, the
// console and the number parser take 8-bit text.
core::stringc narrow(const core::stringw& text)
{
    core::stringc result;
    result.reserve(text.size() + 1);
    for (u32 i = 0; i < text.size(); ++i)
        result.append(static_cast<c8>(text[i] & 0xFF));
    return result;
}

// The engine's XML reader on the file's bytes, or nullptr when the file
// cannot be opened. A file the reader would run out of its buffer on (see
// xml_check.h) gets a reader on an empty text: it opens, holds nothing.
io::IXMLReader* open_reader(io::IFileSystem* filesystem, const io::path& name)
{
    io::IReadFile* file = filesystem->createAndOpenFile(name);
    if (!file)
        return nullptr;
    // A settings file is a few hundred bytes; anything beyond this is no
    // settings file and reads as one without settings.
    const long max_size = 16 * 1024 * 1024;
    const long size = file->getSize();
    std::vector<char> bytes(size > 0 && size <= max_size ? static_cast<std::size_t>(size) : 0);
    const s32 read = bytes.empty() ? 0 : file->read(bytes.data(), static_cast<u32>(bytes.size()));
    file->drop();
    bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    if (!engine_can_read_xml(bytes.data(), bytes.size()))
        bytes.clear();

    // The memory file owns its copy and releases it with delete[].
    c8* memory = new c8[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(memory, bytes.data(), bytes.size());
    io::IReadFile* text =
        filesystem->createMemoryReadFile(memory, static_cast<s32>(bytes.size()), name, true);
    io::IXMLReader* reader = filesystem->createXMLReader(text);
    text->drop();
    return reader;
}

bool names_equal_ignoring_case(const wchar_t* name, const wchar_t* expected)
{
    return core::stringw(name).equals_ignore_case(core::stringw(expected));
}
}  // namespace

Csettings::Csettings(IrrlichtDevice* device, const core::stringw& file_name)
    : device(device), file_name(file_name), values()
{
}

bool Csettings::load(std::ostream& echo)
{
    io::IXMLReader* reader = open_reader(device->getFileSystem(), io::path(narrow(file_name)));
    if (!reader)
        return false;

    // Settings count only directly inside an open <joystick> element: any
    // closing tag ends the section, a self-closing <setting/> does not.
    core::stringw section;
    while (reader->read())
    {
        switch (reader->getNodeType())
        {
        case io::EXN_ELEMENT_END:
            section = L"";
            break;
        case io::EXN_ELEMENT:
        {
            const wchar_t* name = reader->getNodeName();
            if (section.empty() && names_equal_ignoring_case(name, joystick_section))
            {
                section = joystick_section;
            }
            else if (section == joystick_section && names_equal_ignoring_case(name, L"setting"))
            {
                core::stringw key = section;
                key += L":";
                key += reader->getAttributeValueSafe(L"name");
                const core::stringw value = reader->getAttributeValueSafe(L"value");
                values.set(key, value);
                echo << narrow(key).c_str() << " " << narrow(value).c_str() << std::endl;
            }
            break;
        }
        default:
            break;
        }
    }
    reader->drop();
    return true;
}

core::stringw Csettings::get(const core::stringw& key) const
{
    const core::map<core::stringw, core::stringw>::Node* node = values.find(key);
    return node ? node->getValue() : core::stringw();
}

s32 Csettings::get_int(const core::stringw& key) const
{
    return parse_settings_int(narrow(get(key)));
}

s32 parse_settings_int(const core::stringc& text)
{
    // The engine's core::strtol10 rules, but with a magnitude that really
    // saturates: its own overflow test misses most wrap-arounds (eleven
    // nines come out as 1410065407).
    const c8* in = text.c_str();
    const bool negative = (*in == '-');
    if (negative || *in == '+')
        ++in;
    const u64 limit = negative ? 2147483648ull : 2147483647ull;
    u64 magnitude = 0;
    for (; *in >= '0' && *in <= '9'; ++in)
    {
        magnitude = magnitude * 10 + static_cast<u64>(*in - '0');
        if (magnitude > limit)
            magnitude = limit + 1;  // stays above the limit, never wraps
    }
    if (magnitude > limit)
        magnitude = limit;
    return negative ? static_cast<s32>(-static_cast<s64>(magnitude)) : static_cast<s32>(magnitude);
}
