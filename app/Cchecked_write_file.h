#ifndef REDEZE_APP_CCHECKED_WRITE_FILE_H
#define REDEZE_APP_CCHECKED_WRITE_FILE_H

#include <cstdio>
#include <string>

#include <irrlicht.h>

// A file written through the engine's write-file interface that, unlike the
// engine's own, keeps every failure: a short write, and the final flush and
// close, where a full disk usually shows. The first failure's reason stays
// in error() ("No space left on device"); later writes are skipped.
class Cchecked_write_file : public irr::io::IWriteFile
{
public:
    // Creates (truncates) the file; check is_open().
    explicit Cchecked_write_file(const irr::io::path& file_name);
    ~Cchecked_write_file() override;

    irr::s32 write(const void* buffer, irr::u32 size_to_write) override;
    bool seek(long final_position, bool relative_movement = false) override;
    long getPos() const override;
    const irr::io::path& getFileName() const override { return name; }

    bool is_open() const { return file != nullptr; }
    // Flushes and closes; false when this or any earlier write failed.
    bool close();
    bool failed() const { return !reason.empty(); }
    // Why the first failure happened; empty while all is well.
    const std::string& error() const { return reason; }

private:
    void fail();

    irr::io::path name;
    std::FILE* file;
    std::string reason;
};

#endif
