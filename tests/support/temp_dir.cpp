#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

Ctemp_dir::Ctemp_dir()
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        fs::path candidate = fs::temp_directory_path() / ("redeze-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error))
        {
            folder = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

Ctemp_dir::~Ctemp_dir()
{
    std::error_code error;
    fs::remove_all(folder, error);
}

std::string Ctemp_dir::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = folder + "/" + name;
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string read_file_bytes(const std::string& path)
{
    // One read of the whole buffer: tests read files of many megabytes, and
    // character by character that is slow in an unoptimised build.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
