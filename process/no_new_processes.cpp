#include "process/no_new_processes.h"

#if defined(__linux__)
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace
{
#if defined(__x86_64__)
const unsigned this_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
const unsigned this_arch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
const unsigned this_arch = AUDIT_ARCH_I386;
#else
const unsigned this_arch = 0;
#endif
}  // namespace

bool forbid_new_processes(std::string& error)
{
    if (this_arch == 0)
    {
        error = "no filter of system calls is written for this processor";
        return false;
    }
    const unsigned kill = SECCOMP_RET_KILL_PROCESS;
    const unsigned allow = SECCOMP_RET_ALLOW;
    // clone3's flags are behind a pointer, which a filter cannot read:
    // refused as unknown, so that the C library falls back on clone(),
    // whose flags it can.
    const unsigned no_clone3 = SECCOMP_RET_ERRNO | ENOSYS;
    const sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, kill),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_fork
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kill),
#endif
#ifdef __NR_vfork
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kill),
#endif
#ifdef __NR_clone3
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, no_clone3),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        // clone's flags, its first argument (the low word holds them).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, kill),
        BPF_STMT(BPF_RET | BPF_K, allow),
    };
    sock_fprog filter;
    filter.len = static_cast<unsigned short>(sizeof program / sizeof program[0]);
    filter.filter = const_cast<sock_filter*>(program);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0)
    {
        error = std::string("cannot filter the system calls: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int new_process_signal()
{
    return SIGSYS;
}
#else
bool forbid_new_processes(std::string& error)
{
    error = "no filter of system calls on this system";
    return false;
}

int new_process_signal()
{
    return 0;
}
#endif
