// vehicle_description_fuzz_seeds <folder>: writes the vehicle files of the
// tests' table (tests/support/vehicle_cases), refused ones and one with a
// sensor of every type, as seeds for vehicle_description_fuzz; scripts/fuzz
// adds the built-in vehicles' files.
// Exit code 1 when a file cannot be written.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/vehicle_cases.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vehicle_description_fuzz_seeds <folder>\n";
        return 1;
    }
    int written = 0;
    std::vector<vehicle_case> cases = bad_vehicles();
    cases.push_back({"every sensor", vehicle_with_every_sensor(), {}});
    for (const vehicle_case& c : cases)
    {
        // The oversized case is the one the fuzzer cannot grow into: left out.
        if (c.text.size() > 100000)
            continue;
        std::string name = std::to_string(written) + "-" + c.name;
        for (char& ch : name)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '-'))
                ch = '_';
        std::ofstream out(std::string(argv[1]) + "/" + name + ".json", std::ios::binary);
        out << c.text;
        if (!out)
        {
            std::cerr << "vehicle_description_fuzz_seeds: cannot write " << name << '\n';
            return 1;
        }
        ++written;
    }
    return 0;
}
