#ifndef REDEZE_WINDOW_CVIDEO_PIPE_H
#define REDEZE_WINDOW_CVIDEO_PIPE_H

#include <cstddef>
#include <string>

#include <irrTypes.h>

#include "files/Coutput_set.h"

// A video written by ffmpeg from the frames handed to it: raw RGB rows, top
// row first, piped to "ffmpeg -f rawvideo ... -c:v libx264 -pix_fmt yuv420p"
// at a constant frame rate. ffmpeg writes a temporary file of its own beside
// the output (files/Coutput_set.h: "OUT.tmp-XXXXXX", never anyone else's
// file; beside a symbolic link's target), which replaces the output only
// when every frame was written and ffmpeg ended well: a failed or abandoned
// video leaves no file that claims to be one (nor the temporary).
class Cvideo_pipe
{
public:
    Cvideo_pipe() = default;
    ~Cvideo_pipe();  // abandons an unfinished video
    Cvideo_pipe(const Cvideo_pipe&) = delete;
    Cvideo_pipe& operator=(const Cvideo_pipe&) = delete;

    // Whether ffmpeg can be started (an executable "ffmpeg" on PATH); else
    // error holds the line saying how to install it.
    static bool ffmpeg_found(std::string& error);
    // Whether a file can be written at path: makes the temporary file and
    // removes it again; false with one line in error.
    static bool writable(const std::string& path, std::string& error);

    // Starts ffmpeg for width x height frames at fps; false with error().
    bool start(const std::string& path, irr::u32 width, irr::u32 height, irr::u32 fps);
    // One frame: width * height * 3 bytes; false with error() when ffmpeg
    // stopped taking them.
    bool write(const unsigned char* rgb);
    // Ends the stream, waits for ffmpeg and puts the file in place; false
    // with error() (and no file) when ffmpeg failed.
    bool finish();
    // Stops ffmpeg and removes what it wrote.
    void abandon();

    const std::string& error() const { return failure; }
    std::size_t frames() const { return written; }

private:
    bool end_stream();

    std::string output;
    Coutput_set outputs{"video"};
    std::string part;
    std::size_t frame_bytes = 0;
    std::size_t written = 0;
    int pipe_fd = -1;
    long child = -1;
    std::string failure;
};

#endif
