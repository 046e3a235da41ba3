#ifndef REDEZE_TESTS_SUPPORT_ZIP_IMAGE_H
#define REDEZE_TESTS_SUPPORT_ZIP_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ZIP archives written byte by byte, for tests and fuzz seeds that need
// archives no careful writer would make: every header field is the
// caller's, and the offsets of the records are returned so that one field
// can be changed afterwards. Little-endian throughout; no ZIP64.

// One member as written.
struct zip_part
{
    std::string name;
    std::string stored;        // the bytes as stored: raw deflate for method 8
    std::uint16_t method = 0;  // 0 stored, 8 deflate, anything else
    std::uint16_t flags = 0;   // general purpose bits (bit 3: data descriptor)
    std::uint32_t crc = 0;     // CRC-32 of the inflated bytes
    std::uint32_t size = 0;    // inflated, bytes
    std::string extra;         // extra field, the same in both headers
};

// A member stored as is, or deflated (raw deflate at the best compression).
zip_part stored_part(const std::string& name, const std::string& data);
zip_part deflated_part(const std::string& name, const std::string& data);

// A deflated member of size_mib mebibytes of zeros, without the zeros ever
// being in memory: one compressed MiB repeated (about 1 kB per MiB).
zip_part deflated_zeros_part(const std::string& name, std::uint32_t size_mib);

// An archive and where its records start (byte offsets into bytes).
struct zip_image
{
    std::string bytes;
    std::vector<std::size_t> local;    // local file headers, by part
    std::vector<std::size_t> central;  // central directory headers, by part
    std::size_t end = 0;               // end-of-central-directory record
};

// Local headers and data in order, the central directory, the end record.
// With flag bit 3 a part's local header has zero CRC and sizes and a data
// descriptor (with signature) follows its data, as streaming writers do.
zip_image build_zip_image(const std::vector<zip_part>& parts);

// Byte offsets of the fields tests change, from the record's start.
namespace zip_field
{
const std::size_t local_flags = 6;
const std::size_t local_method = 8;
const std::size_t local_crc = 14;
const std::size_t local_packed_size = 18;
const std::size_t local_size = 22;
const std::size_t local_name_length = 26;
const std::size_t central_flags = 8;
const std::size_t central_method = 10;
const std::size_t central_crc = 16;
const std::size_t central_packed_size = 20;
const std::size_t central_size = 24;
const std::size_t central_name_length = 28;
const std::size_t end_directory_offset = 16;
}  // namespace zip_field

// A little-endian field written over bytes[at...].
void put_u16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value);

#endif
