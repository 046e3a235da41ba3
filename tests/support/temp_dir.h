#ifndef REDEZE_TESTS_SUPPORT_TEMP_DIR_H
#define REDEZE_TESTS_SUPPORT_TEMP_DIR_H

#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class Ctemp_dir
{
public:
    Ctemp_dir();
    ~Ctemp_dir();
    const std::string& path() const { return folder; }
    // Writes bytes to a file in the folder; returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    Ctemp_dir(const Ctemp_dir&) = delete;
    Ctemp_dir& operator=(const Ctemp_dir&) = delete;

private:
    std::string folder;
};

// Whole file as bytes ("" when it cannot be read).
std::string read_file_bytes(const std::string& path);

#endif
