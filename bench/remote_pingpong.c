/* The link's own limit, for the remote protocol's speed figures
 * (bench/remote-speed): a bare lockstep ping-pong of 64-byte messages
 * between two processes, one sending and then waiting for the other's
 * answer, over a Unix socket pair or TCP on loopback. No framing, no
 * simulation: what any protocol over that socket can reach at most.
 *
 * Usage: remote_pingpong unix|tcp ROUNDS PARENT_CPU CHILD_CPU
 * Prints "round_trips_per_s N". A CPU of -1 leaves that process unpinned.
 */
#define _GNU_SOURCE
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void pin(int cpu)
{
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

static int exchange(int fd, char* buffer, int send_first)
{
    if (send_first && write(fd, buffer, 64) != 64)
        return -1;
    size_t got = 0;
    while (got < 64)
    {
        ssize_t n = read(fd, buffer + got, 64 - got);
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    if (!send_first && write(fd, buffer, 64) != 64)
        return -1;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        fprintf(stderr, "usage: %s unix|tcp ROUNDS PARENT_CPU CHILD_CPU\n", argv[0]);
        return 64;
    }
    const int tcp = strcmp(argv[1], "tcp") == 0;
    const long rounds = atol(argv[2]);
    int fds[2];
    int listener = -1;
    struct sockaddr_in address;
    if (tcp)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, (struct sockaddr*)&address, &length) != 0)
            return 1;
    }
    else if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0)
    {
        pin(atoi(argv[4]));
        int fd = fds[1];
        if (!tcp)
            close(fds[0]);
        if (tcp)
        {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0)
                _exit(1);
            int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        }
        char buffer[64];
        while (exchange(fd, buffer, 0) == 0)
        {
        }
        _exit(0);
    }
    pin(atoi(argv[3]));
    int fd = fds[0];
    if (tcp)
    {
        fd = accept(listener, NULL, NULL);
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    else
        close(fds[1]);
    char buffer[64];
    memset(buffer, 7, sizeof buffer);
    for (long i = 0; i < rounds / 10; ++i)  // warm-up
        exchange(fd, buffer, 1);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long i = 0; i < rounds; ++i)
        if (exchange(fd, buffer, 1) != 0)
            return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    close(fd);
    waitpid(child, NULL, 0);
    const double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    printf("round_trips_per_s %.0f\n", rounds / seconds);
    return 0;
}
