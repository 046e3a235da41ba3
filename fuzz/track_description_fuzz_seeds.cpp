// track_description_fuzz_seeds <folder>: writes the descriptions of the
// tests' table (tests/support/description_cases), sound and refused, as
// seeds for track_description_fuzz; scripts/fuzz adds the built-in tracks'.
// Exit code 1 when a file cannot be written.

#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/description_cases.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: track_description_fuzz_seeds <folder>\n";
        return 1;
    }
    std::vector<description_case> cases = bad_descriptions();
    cases.push_back({"sound oval", sound_description(), ""});
    cases.push_back({"sound points", sound_points_description(), ""});
    int written = 0;
    for (const description_case& c : cases)
    {
        std::string name = std::to_string(written) + "-" + c.name;
        for (char& ch : name)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '-'))
                ch = '_';
        std::ofstream out(std::string(argv[1]) + "/" + name + ".json", std::ios::binary);
        out.write(c.text.data(), static_cast<std::streamsize>(c.text.size()));
        if (!out)
        {
            std::cerr << "track_description_fuzz_seeds: cannot write " << name << '\n';
            return 1;
        }
        ++written;
    }
    return 0;
}
