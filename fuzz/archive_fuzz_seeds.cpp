// archive_fuzz_seeds <folder>: writes the archive table's cases
// (tests/support/archive_cases) as seeds for archive_fuzz, built on small
// members of the names the program reads. Cases larger than 256 KiB are
// left out: every execution on a mutant of them would be slow, and the caps
// are still reached by the member that inflates past its declared size.
// Exit code 1 when a file cannot be written.

#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/archive_cases.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: archive_fuzz_seeds <folder>\n";
        return 1;
    }
    // An empty binary STL: 80-byte header and a zero triangle count.
    const std::string empty_stl = std::string(80, ' ') + std::string(4, '\0');
    const std::vector<zip_part> base = {
        deflated_part("kaz.xml", "<joystick>\n  <setting name=\"device\" value=\"0\"/>\n</joystick>\n"),
        deflated_part("bordure v2.STL", empty_stl),
        stored_part("arche.STL", empty_stl),
        deflated_part("font20.png", std::string(64, 'p')),
    };
    int written = 0;
    for (const archive_case& c : archive_cases(base))
    {
        if (c.bytes.size() > 256 * 1024)
            continue;
        std::string name = std::to_string(written) + "-" + c.label;
        for (char& ch : name)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '-'))
                ch = '_';
        std::ofstream out(std::string(argv[1]) + "/" + name + ".pk3", std::ios::binary);
        out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        if (!out.flush())
        {
            std::cerr << "archive_fuzz_seeds: cannot write " << name << " in " << argv[1] << '\n';
            return 1;
        }
        ++written;
    }
    return 0;
}
