#include "window/Cvideo_pipe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
extern char** environ;
#endif

namespace
{
const char* const install_hint =
    "--video needs ffmpeg, which is not on PATH: install it (Debian: apt-get install ffmpeg; "
    "scripts/setup-deps installs it)";
}

Cvideo_pipe::~Cvideo_pipe()
{
    abandon();
}

#ifndef _WIN32
bool Cvideo_pipe::ffmpeg_found(std::string& error)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/ffmpeg";
        struct stat status;
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    error = install_hint;
    return false;
}

bool Cvideo_pipe::writable(const std::string& path, std::string& error)
{
    Coutput_set trial("video");
    std::string temporary;
    return trial.begin(path, temporary, error);
}

bool Cvideo_pipe::start(const std::string& path, irr::u32 width, irr::u32 height, irr::u32 fps)
{
    output = path;
    if (!outputs.begin(path, part, failure))
        return false;
    frame_bytes = std::size_t(width) * height * 3;
    // A video that ffmpeg leaves must not end the program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe(ends) != 0)
    {
        failure = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    std::vector<std::string> words = {
        "ffmpeg",   "-hide_banner",  "-loglevel", "error",       "-nostdin",   "-y",         "-f",
        "rawvideo", "-pixel_format", "rgb24",     "-video_size", size,         "-framerate", rate,
        "-i",       "pipe:0",        "-c:v",      "libx264",     "-preset",    "veryfast",   "-crf",
        "18",       "-pix_fmt",      "yuv420p",   "-movflags",   "+faststart", "-f",         "mp4",
        part};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (spawned != 0)
    {
        close(ends[1]);
        failure =
            spawned == ENOENT ? install_hint : std::string("cannot start ffmpeg: ") + std::strerror(spawned);
        return false;
    }
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    pipe_fd = ends[1];
    child = pid;
    return true;
}

bool Cvideo_pipe::write(const unsigned char* rgb)
{
    std::size_t done = 0;
    while (done < frame_bytes)
    {
        const ssize_t n = ::write(pipe_fd, rgb + done, frame_bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            failure =
                "ffmpeg stopped taking frames (" + std::string(std::strerror(errno)) + "); no video written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ++written;
    return true;
}

bool Cvideo_pipe::end_stream()
{
    if (pipe_fd >= 0)
        close(pipe_fd);
    pipe_fd = -1;
    if (child < 0)
        return false;
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(static_cast<pid_t>(child), &status, 0)) < 0 && errno == EINTR)
    {
    }
    child = -1;
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Cvideo_pipe::finish()
{
    if (!end_stream())
    {
        if (failure.empty())
            failure = "ffmpeg failed to write the video '" + output +
                      "' (its lines above say why); no video written";
        outputs.abandon();
        return false;
    }
    return outputs.commit(failure);
}

void Cvideo_pipe::abandon()
{
    if (child >= 0)
    {
        kill(static_cast<pid_t>(child), SIGTERM);
        end_stream();
    }
    outputs.abandon();
}
#else
bool Cvideo_pipe::ffmpeg_found(std::string& error)
{
    error = "--video is not supported on this system yet";
    return false;
}
bool Cvideo_pipe::writable(const std::string&, std::string&)
{
    return true;
}
bool Cvideo_pipe::start(const std::string&, irr::u32, irr::u32, irr::u32)
{
    failure = "--video is not supported on this system yet";
    return false;
}
bool Cvideo_pipe::write(const unsigned char*)
{
    return false;
}
bool Cvideo_pipe::end_stream()
{
    return false;
}
bool Cvideo_pipe::finish()
{
    return false;
}
void Cvideo_pipe::abandon() {}
#endif
