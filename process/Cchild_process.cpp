#include "process/Cchild_process.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace
{
// Every descriptor above 3 closed in the child; only async-signal-safe
// calls (it runs between fork and exec).
void close_others()
{
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, 4u, ~0u, 0u) == 0)
        return;
#endif
    const long most = sysconf(_SC_OPEN_MAX);
    for (int fd = 4; fd < (most > 0 && most < 65536 ? most : 65536); ++fd)
        close(fd);
}
}  // namespace

Cchild_process::~Cchild_process()
{
    kill();
    if (our_socket >= 0)
        close(our_socket);
    if (errors >= 0)
        close(errors);
}

bool Cchild_process::start(const std::vector<std::string>& argv, std::string& error)
{
    int pair[2];
    int pipe_ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        error = std::string("cannot make a socket pair: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
    {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    // Everything the child needs, made before fork: after it only
    // async-signal-safe calls are allowed (other threads may hold locks).
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
#ifdef __linux__
    const pid_t parent = getpid();
#endif

    const pid_t child = fork();
    if (child < 0)
    {
        error = std::string("cannot start a process: ") + std::strerror(errno);
        for (int fd : {pair[0], pair[1], pipe_ends[0], pipe_ends[1], null_input})
            if (fd >= 0)
                close(fd);
        return false;
    }
    if (child == 0)
    {
        setpgid(0, 0);
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
#endif
        // Signals as a new program has them: default actions, none blocked;
        // but a pipe nobody reads ends it no more than it ends us (ours is
        // ignored, and so stays its).
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            signal(s, SIG_DFL);
        if (null_input >= 0)
            dup2(null_input, 0);
        dup2(pipe_ends[1], 2);
        fcntl(2, F_SETFL, O_NONBLOCK);
        dup2(pair[1], 3);
        close_others();
        execv(args[0], args.data());
        const char why[] = "redeze-plugin-host: the host program cannot be started\n";
        ssize_t ignored = write(2, why, sizeof why - 1);
        (void)ignored;
        _exit(127);
    }
    close(pair[1]);
    close(pipe_ends[1]);
    if (null_input >= 0)
        close(null_input);
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    pid = child;
    our_socket = pair[0];
    errors = pipe_ends[0];
    reaped = false;
    return true;
}

int Cchild_process::take_socket()
{
    const int fd = our_socket;
    our_socket = -1;
    return fd;
}

void Cchild_process::read_errors(const std::string& prefix)
{
    if (errors < 0)
        return;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(errors, buffer, sizeof buffer);
        if (n > 0)
        {
            pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    std::size_t at;
    while ((at = pending.find('\n')) != std::string::npos)
    {
        const std::string line = pending.substr(0, at);
        pending.erase(0, at + 1);
        if (line.compare(0, prefix.size(), prefix) == 0)
            kept = line.substr(prefix.size());
        else
        {
            const std::string out = line + "\n";
            ssize_t ignored = write(2, out.data(), out.size());
            (void)ignored;
        }
    }
    // A line that never ends is kept within bounds.
    if (pending.size() > 65536)
        pending.erase(0, pending.size() - 65536);
}

bool Cchild_process::wait(int timeout_ms)
{
    if (pid <= 0 || reaped)
        return true;
    for (int waited = 0;; waited += 5)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
        {
            reaped = true;
            return true;
        }
        if (waited >= timeout_ms)
            return false;
        poll(nullptr, 0, 5);
    }
}

void Cchild_process::kill()
{
    if (pid <= 0 || reaped)
        return;
    ::kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    reaped = true;
}

int Cchild_process::signal_number() const
{
    return reaped && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string Cchild_process::how_it_ended() const
{
    if (!reaped)
        return "";
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
    {
        const char* name = strsignal(WTERMSIG(status));
        return "was killed by signal " + std::to_string(WTERMSIG(status)) +
               (name ? std::string(" (") + name + ")" : "");
    }
    return "ended";
}
#else
Cchild_process::~Cchild_process() = default;
bool Cchild_process::start(const std::vector<std::string>&, std::string& error)
{
    error = "a plug-in in a process of its own needs a POSIX system";
    return false;
}
int Cchild_process::take_socket()
{
    return -1;
}
void Cchild_process::read_errors(const std::string&) {}
bool Cchild_process::wait(int)
{
    return true;
}
void Cchild_process::kill() {}
int Cchild_process::signal_number() const
{
    return 0;
}
std::string Cchild_process::how_it_ended() const
{
    return "";
}
#endif
