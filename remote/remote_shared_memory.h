#ifndef REDEZE_REMOTE_REMOTE_SHARED_MEMORY_H
#define REDEZE_REMOTE_REMOTE_SHARED_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <string>

// The shared-memory transport of the remote protocol (docs/remote/protocol.md,
// "Shared memory"): after the welcome, over a Unix socket only, the messages
// of both directions travel through two byte rings in a memory file the
// server made and passed with the welcome (SCM_RIGHTS), framed as on the
// socket. The socket stays open: it carries one wake-up byte when a reader
// has said it sleeps, and its closing says the peer has gone.
//
// Layout, all u32 little-endian, each on a 64-byte line of its own:
//   ring at 0 (server -> client), ring at ring_bytes (client -> server);
//   a ring: head at +0 (bytes written so far, by its writer), tail at +64
//   (bytes read so far, by its reader), sleeping at +128 (1 while its
//   reader waits on the socket), data at +256, ring_capacity bytes; byte n
//   of the stream lies at data[n mod ring_capacity].
// Counters run free and wrap at 2^32; head - tail is what waits to be read.
namespace remote
{
constexpr std::size_t ring_capacity = 1u << 18;  // 256 KiB: more than the largest message in flight
constexpr std::size_t ring_head = 0;
constexpr std::size_t ring_tail = 64;
constexpr std::size_t ring_sleeping = 128;
constexpr std::size_t ring_data = 256;
constexpr std::size_t ring_bytes = ring_data + ring_capacity;
constexpr std::size_t shared_memory_bytes = 2 * ring_bytes;
// How long a reader polls its ring before it sleeps on the socket, µs:
// longer than a lockstep frame of eight cars, so that busy links never sleep.
constexpr int ring_spin_us = 200;

// A memory file of shared_memory_bytes for the server's side, mapped into
// memory; its descriptor, or -1 with one line in why when socket_fd is not a
// Unix socket (descriptors pass only there) or the system refuses.
int make_shared_memory(int socket_fd, unsigned char*& memory, std::string& why);
// Sends message whole on socket_fd with the descriptor fd attached to its
// first byte (SCM_RIGHTS), waiting at most timeout_ms for room; false when
// the link is broken.
bool send_with_descriptor(int socket_fd, const std::string& message, int fd, int timeout_ms);
}  // namespace remote

#endif
