#ifndef REDEZE_FILES_COUTPUT_SET_H
#define REDEZE_FILES_COUTPUT_SET_H

#include <string>
#include <vector>

// The files one command writes whole (an archive and its description, a
// video, a saved replay), written both or neither: each first to a
// temporary file of its own beside it (in the same folder, so that the
// rename is atomic, and named PATH.tmp-XXXXXX, never anyone else's file),
// and renamed over its final name only when every one of them is complete.
// When a rename fails, the files renamed before it are put back as they
// were (each old file was kept under a second name, a hard link, until
// then) and the temporaries removed: no final name is touched. A set that
// is destroyed before commit() removes its temporaries.
//
// An output that is a symbolic link writes the file it points to: the
// temporary is made beside the link's target and renamed over the target,
// and the link stays (files/run_files.h). New files get the mode a program
// creating them would give (0666 less the umask).
class Coutput_set
{
public:
    Coutput_set() = default;
    // what names the files in messages: "cannot write the WHAT 'PATH': ...".
    explicit Coutput_set(std::string what) : what(std::move(what)) {}
    ~Coutput_set();
    Coutput_set(const Coutput_set&) = delete;
    Coutput_set& operator=(const Coutput_set&) = delete;

    // A new, empty temporary file for path, for the caller or a program it
    // starts to fill (its name in temporary). False with one line in error
    // ("cannot write 'PATH': it is a folder", "cannot write 'PATH': reason").
    bool begin(const std::string& path, std::string& temporary, std::string& error);
    // begin() with bytes written whole into the temporary, every write and
    // the close checked.
    bool write(const std::string& path, const std::string& bytes, std::string& error);
    // Every temporary renamed over its final name, in the order begun, or
    // (false, one line in error) none.
    bool commit(std::string& error);
    // Removes every temporary; no final name is touched.
    void abandon();

private:
    struct entry
    {
        std::string path;       // as given, for messages
        std::string target;     // the file renamed over (a link's target)
        std::string temporary;  // beside the target
    };
    std::string cannot_write(const std::string& path, const std::string& reason) const;

    std::string what;
    std::vector<entry> entries;
};

// One file written whole through a set of one.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string& error);

#endif
