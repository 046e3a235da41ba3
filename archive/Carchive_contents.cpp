#include "archive/Carchive_contents.h"

#include <zip.h>

#include <map>

using namespace irr;

namespace
{

struct zip_discarder
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct zip_file_closer
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Our wording of libzip's error codes; libzip's own text for the rare rest.
std::string describe(zip_error_t* error)
{
    switch (zip_error_code_zip(error))
    {
    case ZIP_ER_NOZIP:
        return "not a zip archive";
    case ZIP_ER_INCONS:
        return "inconsistent headers";
    case ZIP_ER_EOF:
        return "truncated";
    case ZIP_ER_CRC:
        return "CRC mismatch";
    case ZIP_ER_EXISTS:
        return "two members with the same name";
    case ZIP_ER_COMPNOTSUPP:
        return "unsupported compression method";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return "encrypted";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return "corrupt deflate data";
    case ZIP_ER_MULTIDISK:
        return "split over several disks";
    case ZIP_ER_MEMORY:
        return "out of memory";
    default:
        break;
    }
    std::string text = zip_error_strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// A name as it may be printed on one line: control bytes as '?', and no
// longer than a line (a header may claim 65535 bytes of name).
std::string printable(const std::string& name)
{
    const std::size_t longest = 120;
    std::string text = name.substr(0, longest);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    if (name.size() > longest)
        text += "...";
    return text;
}

std::string member_fault(const std::string& name, const std::string& fault)
{
    return "member '" + printable(name) + "': " + fault;
}

bool is_folder(const std::string& name)
{
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Why a name must not be unpacked or looked up, or "" when it is fine.
std::string name_fault(const std::string& name)
{
    if (name.empty())
        return "empty name";
    const bool drive_letter = name.size() > 1 && name[1] == ':' &&
                              ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (name[0] == '/' || name[0] == '\\' || drive_letter)
        return "absolute name";
    std::size_t start = 0;
    while (start <= name.size())
    {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return "name with a '..' component";
        start = end + 1;
    }
    return "";
}

// The name a lookup compares with, as the engine's file list forms it:
// '\' as '/', ASCII letters in lower case and the folders dropped when the
// list ignores them.
std::string lookup_key(const std::string& name, bool ignore_case, bool ignore_paths)
{
    std::string key = name;
    for (char& c : key)
    {
        if (c == '\\')
            c = '/';
        else if (ignore_case && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (ignore_paths)
    {
        const std::size_t slash = key.rfind('/');
        if (slash != std::string::npos)
            key.erase(0, slash + 1);
    }
    return key;
}

std::string mib(u64 bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// What the first pass learns of a member.
struct member_entry
{
    std::string name;
    u64 size = 0;  // inflated, bytes, as declared
    bool folder = false;
};

// Inflates one member into data (its declared size), reading one byte
// past the end so that libzip reaches the end of the stream and compares
// the CRC and the size. "" when the member is sound.
std::string inflate_member(zip_t* archive, u64 index, u64 size, std::vector<char>& data)
{
    std::unique_ptr<zip_file_t, zip_file_closer> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return describe(zip_get_error(archive));
    data.resize(size);
    u64 done = 0;
    while (done < size)
    {
        const zip_int64_t n = zip_fread(file.get(), data.data() + done, size - done);
        if (n < 0)
            return describe(zip_file_get_error(file.get()));
        if (n == 0)
            return "shorter than its declared size";
        done += static_cast<u64>(n);
    }
    char beyond = 0;
    const zip_int64_t n = zip_fread(file.get(), &beyond, 1);
    if (n < 0)
        return describe(zip_file_get_error(file.get()));
    if (n > 0)
        return "longer than its declared size";
    return "";
}

// The rules every member's name and size must meet, whatever holds the
// member (a zip file's directory, or members made in memory): a relative
// name, within the caps alone and with the others, not the name of another
// as a lookup sees it. "" when it meets them; total grows by its size.
std::string entry_fault(const member_entry& entry, bool ignore_case, bool ignore_paths,
                        std::map<std::string, std::string>& names, u64& total)
{
    const std::string bad_name = name_fault(entry.name);
    if (!bad_name.empty())
        return member_fault(entry.name, bad_name);
    if (entry.size > Carchive_contents::member_cap)
        return member_fault(entry.name, "inflates to " + std::to_string(entry.size) + " bytes, over the " +
                                            mib(Carchive_contents::member_cap) + " cap per member");
    total += entry.size;
    if (total > Carchive_contents::archive_cap)
        return member_fault(entry.name, "the members inflate to more than the " +
                                            mib(Carchive_contents::archive_cap) + " cap in all");
    if (!entry.folder)
    {
        const auto added = names.emplace(lookup_key(entry.name, ignore_case, ignore_paths), entry.name);
        if (!added.second)
            return member_fault(entry.name, "same name as '" + printable(added.first->second) + "'");
    }
    return "";
}

}  // namespace

std::shared_ptr<const Carchive_contents> Carchive_contents::from_members(std::vector<member> members,
                                                                         bool ignore_case, bool ignore_paths,
                                                                         std::string& error)
{
    error.clear();
    std::map<std::string, std::string> names;
    u64 total = 0;
    for (member& m : members)
    {
        m.folder = is_folder(m.name);
        const std::string fault =
            entry_fault(member_entry{m.name, static_cast<u64>(m.bytes.size()), m.folder}, ignore_case,
                        ignore_paths, names, total);
        if (!fault.empty())
        {
            error = fault;
            return nullptr;
        }
    }
    return std::shared_ptr<const Carchive_contents>(
        new Carchive_contents(std::move(members), ignore_case, ignore_paths));
}

const Carchive_contents::member* Carchive_contents::find(const std::string& name) const
{
    for (const member& m : members_)
        if (m.name == name)
            return &m;
    return nullptr;
}

std::shared_ptr<const Carchive_contents> Carchive_contents::check(const std::vector<char>& bytes,
                                                                  bool ignore_case, bool ignore_paths,
                                                                  std::string& error)
{
    error.clear();
    // libzip takes an empty file for an archive without members; a valid
    // one holds at least its 22-byte end record.
    if (bytes.empty())
    {
        error = "empty file, not a zip archive";
        return nullptr;
    }
    if (bytes.size() > archive_cap)
    {
        error = "larger than the " + mib(archive_cap) + " cap";
        return nullptr;
    }

    zip_error_t zip_error;
    zip_error_init(&zip_error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zip_error);
    if (!source)
    {
        error = describe(&zip_error);
        zip_error_fini(&zip_error);
        return nullptr;
    }
    std::unique_ptr<zip_t, zip_discarder> archive(
        zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &zip_error));
    if (!archive)
    {
        zip_source_free(source);
        error = describe(&zip_error);
        zip_error_fini(&zip_error);
        return nullptr;
    }
    zip_error_fini(&zip_error);

    // First pass, on the directory alone: nothing is inflated before every
    // member is known to be acceptable and within the caps.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<member_entry> entries;
    std::map<std::string, std::string> names;  // lookup key -> member name
    u64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0)
        {
            error = "member " + std::to_string(i) + ": " + describe(zip_get_error(archive.get()));
            return nullptr;
        }
        member_entry entry;
        entry.name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
        entry.folder = is_folder(entry.name);
        entry.size = stat.size;

        const std::string bad_name = name_fault(entry.name);
        if (!bad_name.empty())
        {
            error = member_fault(entry.name, bad_name);
            return nullptr;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method != ZIP_EM_NONE)
        {
            error = member_fault(entry.name, "encrypted");
            return nullptr;
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) == 0 ||
            (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE))
        {
            error = member_fault(entry.name,
                                 "unsupported compression method " + std::to_string(stat.comp_method));
            return nullptr;
        }
        if ((stat.valid & ZIP_STAT_SIZE) == 0)
        {
            error = member_fault(entry.name, "no size");
            return nullptr;
        }
        const std::string fault = entry_fault(entry, ignore_case, ignore_paths, names, total);
        if (!fault.empty())
        {
            error = fault;
            return nullptr;
        }
        entries.push_back(entry);
    }

    // Second pass: every member inflated and its CRC and size checked.
    std::vector<member> members(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::string fault = inflate_member(archive.get(), i, entries[i].size, members[i].bytes);
        if (!fault.empty())
        {
            error = member_fault(entries[i].name, fault);
            return nullptr;
        }
        members[i].name = entries[i].name;
        members[i].folder = entries[i].folder;
    }
    return std::shared_ptr<const Carchive_contents>(
        new Carchive_contents(std::move(members), ignore_case, ignore_paths));
}

Carchive_contents::Carchive_contents(std::vector<member>&& members, bool ignore_case, bool ignore_paths)
    : members_(std::move(members)), ignore_case_(ignore_case), ignore_paths_(ignore_paths)
{
}
