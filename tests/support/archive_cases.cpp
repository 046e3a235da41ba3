#include "tests/support/archive_cases.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{

std::size_t index_of(const std::vector<zip_part>& parts, const std::string& name)
{
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == name)
            return i;
    throw std::invalid_argument("the base archive has no " + name);
}

std::vector<zip_part> without(std::vector<zip_part> parts, const std::string& name)
{
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index_of(parts, name)));
    return parts;
}

// Every member with its sizes in a data descriptor (flag bit 3).
std::vector<zip_part> with_descriptors(std::vector<zip_part> parts)
{
    for (zip_part& part : parts)
        part.flags |= 8;
    return parts;
}

// A WinZip AES extra field (0x9901): version 2, vendor "AE", strength,
// actual method deflate; `length` is the data length the field declares.
std::string aes_extra(std::uint8_t strength, std::uint16_t length)
{
    std::string extra;
    extra.resize(4);
    put_u16(extra, 0, 0x9901);
    put_u16(extra, 2, length);
    extra += std::string(
        "\x02\x00"
        "AE",
        4);
    extra.push_back(static_cast<char>(strength));
    extra += std::string("\x08\x00", 2);
    extra.resize(4 + length);
    return extra;
}

// The part made an AES-encrypted member (flag bit 0, method 99).
std::vector<zip_part> aes_member(std::vector<zip_part> parts, const std::string& name, std::uint8_t strength,
                                 std::uint16_t length)
{
    zip_part& part = parts[index_of(parts, name)];
    part.flags |= 1;
    part.method = 99;
    part.extra = aes_extra(strength, length);
    return parts;
}

std::vector<zip_part> renamed(std::vector<zip_part> parts, const std::string& name,
                              const std::string& new_name)
{
    parts[index_of(parts, name)].name = new_name;
    return parts;
}

std::vector<zip_part> plus(std::vector<zip_part> parts, const zip_part& part)
{
    parts.push_back(part);
    return parts;
}

// The same field changed in a part's local header and its central one.
std::string both_headers_u16(const std::vector<zip_part>& parts, const std::string& name,
                             std::size_t local_field, std::size_t central_field, std::uint16_t value)
{
    zip_image image = build_zip_image(parts);
    const std::size_t i = index_of(parts, name);
    put_u16(image.bytes, image.local[i] + local_field, value);
    put_u16(image.bytes, image.central[i] + central_field, value);
    return image.bytes;
}

std::string both_headers_u32(const std::vector<zip_part>& parts, const std::string& name,
                             std::size_t local_field, std::size_t central_field, std::uint32_t value)
{
    zip_image image = build_zip_image(parts);
    const std::size_t i = index_of(parts, name);
    put_u32(image.bytes, image.local[i] + local_field, value);
    put_u32(image.bytes, image.central[i] + central_field, value);
    return image.bytes;
}

// Bytes that are no archive, the same on every run.
std::string noise(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace

std::vector<zip_part> deflated_members(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<zip_part> parts;
    for (const std::string& name : names)
    {
        std::ifstream in(fs::path(folder) / name, std::ios::binary);
        parts.push_back(deflated_part(name, std::string(std::istreambuf_iterator<char>(in), {})));
    }
    return parts;
}

std::vector<archive_case> archive_cases(const std::vector<zip_part>& base)
{
    using namespace zip_field;
    std::vector<archive_case> cases;
    const std::string sound = build_zip_image(base).bytes;
    cases.push_back({"sound", sound, ""});

    // Refused by the engine's reader too.
    cases.push_back({"zero bytes", "", "empty file, not a zip archive"});
    cases.push_back({"random bytes", noise(4096), "not a zip archive"});
    cases.push_back({"kaz.xml missing", build_zip_image(without(base, "kaz.xml")).bytes, ""});
    cases.push_back({"kaz.xml with an unknown compression method",
                     both_headers_u16(base, "kaz.xml", local_method, central_method, 77),
                     "member 'kaz.xml': unsupported compression method 77"});

    // Crashed or hung the engine's reader.
    cases.push_back({"AES extra field with strength 255",
                     build_zip_image(aes_member(base, "kaz.xml", 255, 7)).bytes, "encrypted"});
    cases.push_back({"AES extra field with a data length of 5",
                     build_zip_image(aes_member(base, "kaz.xml", 1, 5)).bytes, "inconsistent headers"});
    {
        zip_image image = build_zip_image(base);
        put_u16(image.bytes, image.local[0] + local_name_length, 0xffff);
        cases.push_back({"local header name length 0xffff", image.bytes, "inconsistent headers"});
    }
    {
        zip_image image = build_zip_image(with_descriptors(base));
        put_u32(image.bytes, image.end + end_directory_offset, 0x7fffffffu);
        cases.push_back(
            {"data descriptors, central directory offset out of range", image.bytes, "inconsistent headers"});
    }
    {
        zip_image image = build_zip_image(with_descriptors(base));
        image.bytes.resize(image.end);
        cases.push_back(
            {"data descriptors, no end-of-central-directory record", image.bytes, "not a zip archive"});
    }
    {
        zip_image image = build_zip_image(with_descriptors(base));
        put_u16(image.bytes, image.central[0] + central_name_length, 0xffff);
        cases.push_back(
            {"data descriptors, central name length 0xffff", image.bytes, "inconsistent headers"});
    }
    cases.push_back({"a member that inflates to 2 GiB",
                     build_zip_image(plus(base, deflated_zeros_part("zeros.bin", 2048))).bytes,
                     "member 'zeros.bin': inflates to 2147483648 bytes, over the 64 MiB cap per member"});

    // Ran the engine's reader on another track.
    cases.push_back({"truncated at half", sound.substr(0, sound.size() / 2), "not a zip archive"});
    {
        const zip_part& arch = base[index_of(base, "arche.STL")];
        cases.push_back({"CRC mismatch",
                         both_headers_u32(base, "arche.STL", local_crc, central_crc, arch.crc ^ 1u),
                         "member 'arche.STL': CRC mismatch"});
    }
    {
        zip_part notes = stored_part("notes.txt", "stored, not deflated");
        notes.crc ^= 1u;
        cases.push_back({"CRC mismatch in a stored member", build_zip_image(plus(base, notes)).bytes,
                         "member 'notes.txt': CRC mismatch"});
    }
    cases.push_back(
        {"huge compressed size",
         both_headers_u32(base, "bordure v2.STL", local_packed_size, central_packed_size, 0x7fffffffu),
         "not a zip archive"});
    cases.push_back({"bzip2, a method libzip reads, on a mesh",
                     both_headers_u16(base, "arche.STL", local_method, central_method, 12),
                     "member 'arche.STL': unsupported compression method 12"});
    cases.push_back({"border mesh missing", build_zip_image(without(base, "bordure v2.STL")).bytes, ""});

    // The rest of the rules.
    {
        zip_part lie = deflated_zeros_part("zeros.bin", 128);
        lie.size = 1024;
        cases.push_back({"declares 1 KiB, inflates to 128 MiB", build_zip_image(plus(base, lie)).bytes,
                         "member 'zeros.bin': longer than its declared size"});
    }
    {
        std::vector<zip_part> parts = base;
        for (char n = '1'; n <= '5'; ++n)
            parts.push_back(deflated_zeros_part(std::string("zeros") + n + ".bin", 60));
        cases.push_back({"five members of 60 MiB", build_zip_image(parts).bytes,
                         "member 'zeros5.bin': the members inflate to more than the 256 MiB cap in all"});
    }
    cases.push_back({"traditional encryption",
                     both_headers_u16(base, "kaz.xml", local_flags, central_flags, 1),
                     "member 'kaz.xml': encrypted"});
    cases.push_back({"name climbing out",
                     build_zip_image(renamed(base, "kaz.xml", "maps/../../kaz.xml")).bytes,
                     "member 'maps/../../kaz.xml': name with a '..' component"});
    cases.push_back({"absolute name", build_zip_image(renamed(base, "kaz.xml", "/etc/kaz.xml")).bytes,
                     "member '/etc/kaz.xml': absolute name"});
    cases.push_back({"drive letter", build_zip_image(renamed(base, "kaz.xml", "C:kaz.xml")).bytes,
                     "member 'C:kaz.xml': absolute name"});
    cases.push_back({"the same name in another case",
                     build_zip_image(plus(base, stored_part("KAZ.XML", "<joystick/>"))).bytes,
                     "member 'KAZ.XML': same name as 'kaz.xml'"});
    cases.push_back({"the same name in a folder",
                     build_zip_image(plus(base, stored_part("old/arche.STL", "solid"))).bytes,
                     "member 'old/arche.STL': same name as 'arche.STL'"});
    cases.push_back({"the same name twice", build_zip_image(plus(base, stored_part("kaz.xml", "<x/>"))).bytes,
                     "two members with the same name"});
    {
        // Block type 3 does not exist.
        std::vector<zip_part> parts = base;
        zip_part& settings = parts[index_of(parts, "kaz.xml")];
        if (settings.method != 8)
            throw std::invalid_argument("kaz.xml must be deflated in the base archive");
        settings.stored[0] = static_cast<char>(settings.stored[0] | 0x06);
        cases.push_back(
            {"corrupt deflate data", build_zip_image(parts).bytes, "member 'kaz.xml': corrupt deflate data"});
    }
    {
        std::vector<zip_part> parts = base;
        zip_part& arch = parts[index_of(parts, "arche.STL")];
        arch.size += 1;
        cases.push_back({"a member one byte shorter than declared", build_zip_image(parts).bytes,
                         "member 'arche.STL': shorter than its declared size"});
    }
    cases.push_back({"a folder entry", build_zip_image(plus(base, stored_part("textures/", ""))).bytes, ""});
    return cases;
}
