// redeze_pk3 <archive> <dir> <member>...: packs the named files of dir, in
// the given order, into the ZIP archive. The archive's bytes depend only on
// the files' contents and order, never on their dates or owners, so every
// build of sim.pk3 is byte-identical. Exit code 1 on any failure.

#include "assets/pk3/zip_writer.h"

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: redeze_pk3 <archive> <dir> <member>...\n"
                     "  packs the members, files of dir, into the ZIP archive in the given order\n";
        return 1;
    }
    const std::string archive_path = argv[1];
    const std::string dir = argv[2];

    std::vector<zip_member> members;
    for (int i = 3; i < argc; ++i)
    {
        zip_member member;
        member.name = argv[i];
        std::ifstream file(dir + "/" + member.name, std::ios::binary);
        if (!file)
        {
            std::cerr << "redeze_pk3: cannot read " << dir << "/" << member.name << '\n';
            return 1;
        }
        member.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        members.push_back(std::move(member));
    }

    std::vector<unsigned char> archive;
    if (!build_zip(members, archive))
    {
        std::cerr << "redeze_pk3: cannot build the archive\n";
        return 1;
    }
    std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out.flush())
    {
        std::cerr << "redeze_pk3: cannot write " << archive_path << '\n';
        return 1;
    }
    return 0;
}
