#include "world/centre_line_from_engine.h"

#include <vector>

using namespace irr;

centre_line_member load_centre_line(io::IFileSystem* files)
{
    centre_line_member out;
    const io::path name = "centre_line.txt";
    if (!files || !files->existFile(name))
        return out;
    io::IReadFile* file = files->createAndOpenFile(name);
    if (!file)
        return out;
    out.status = centre_line_member::state::malformed;
    const long size = file->getSize();
    if (size < 0 || static_cast<unsigned long>(size) > Ccentre_line::max_bytes)
    {
        out.error = "centre_line.txt: " + std::to_string(size) + " bytes, over the " +
                    std::to_string(Ccentre_line::max_bytes) + "-byte limit";
        file->drop();
        return out;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    const s32 read = size > 0 ? file->read(bytes.data(), static_cast<u32>(size)) : 0;
    file->drop();
    if (read != size)
    {
        out.error =
            "centre_line.txt: read " + std::to_string(read) + " of its " + std::to_string(size) + " bytes";
        return out;
    }
    out.line = Ccentre_line::parse(std::string_view(bytes.data(), bytes.size()), out.error);
    if (out.line)
        out.status = centre_line_member::state::loaded;
    return out;
}
