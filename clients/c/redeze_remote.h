/* redeze_remote.h: a client of the REDeze simulator's remote protocol,
 * version 1 (docs/remote/protocol.md), in one header: C99 and POSIX
 * sockets, nothing else. Include it in one or more C or C++ files; every
 * function is static.
 *
 *     redeze_remote r;
 *     if (redeze_remote_connect(&r, "unix:/tmp/redeze.sock", "my-pilot", NULL) != 0)
 *         { fprintf(stderr, "%s\n", r.error); return 1; }
 *     redeze_observation o;
 *     for (;;) {
 *         int kind = redeze_remote_next(&r, &o);
 *         if (kind == REDEZE_OBSERVATION)
 *             redeze_remote_command(&r, &o, steering_of(&o), throttle_of(&o));
 *         else if (kind == REDEZE_RESTART)
 *             forget_memory();
 *         else
 *             break;                 // REDEZE_END, REDEZE_GOODBYE or REDEZE_ERROR (r.error)
 *     }
 *     redeze_remote_close(&r);
 *
 * Units: mm, mm/s, ms, degrees; commands in [-1, 1] (steering > 0 turns
 * right, throttle < 0 brakes). Little-endian on the wire whatever the host.
 */
#ifndef REDEZE_REMOTE_CLIENT_H
#define REDEZE_REMOTE_CLIENT_H

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#define REDEZE_PROTOCOL_VERSION 1

/* Message types (the header's second u32). */
enum
{
    REDEZE_JOIN = 1,
    REDEZE_WELCOME = 2,
    REDEZE_REFUSE = 3,
    REDEZE_RESTART = 4,
    REDEZE_OBSERVATION = 5,
    REDEZE_COMMAND = 6,
    REDEZE_RESET = 7,
    REDEZE_END = 8,
    REDEZE_GOODBYE = 9,
    REDEZE_ERROR = -1 /* not a message: the link failed, see error */
};

/* Flags of redeze_remote_connect_with: the messages after the welcome in
   shared memory (Unix sockets only; the protocol's "Shared memory"). */
#define REDEZE_SHARED_MEMORY 1

/* The shared memory's layout (docs/remote/protocol.md, "Shared memory"). */
#define REDEZE_RING_CAPACITY (1u << 18)
#define REDEZE_RING_HEAD 0
#define REDEZE_RING_TAIL 64
#define REDEZE_RING_SLEEPING 128
#define REDEZE_RING_DATA 256
#define REDEZE_RING_BYTES (REDEZE_RING_DATA + REDEZE_RING_CAPACITY)
#define REDEZE_SHARED_MEMORY_BYTES (2 * REDEZE_RING_BYTES)
#define REDEZE_RING_SPIN_US 200

/* Bits of redeze_observation.flags. */
#define REDEZE_AUTOPILOT_ON 1u
#define REDEZE_CONTACT 2u
#define REDEZE_LAST_LAP_VALID 4u
#define REDEZE_TIMING 8u
#define REDEZE_CAR_CONTACT 16u

/* The input of one frame and the state the previous frame left. */
typedef struct redeze_observation
{
    uint32_t frame;   /* the frame the command is for (>= 1) */
    uint32_t time_ms; /* frame * frame_ms */
    uint32_t episode;
    uint32_t flags;
    uint32_t applied_frame; /* whose command drove the previous frame; 0 none */
    uint32_t laps;
    uint32_t lap_elapsed_ms;
    uint32_t contacts;
    float speed; /* mm/s */
    float user_steering, user_throttle;
    float x, z, heading_deg; /* world mm; degrees about Y */
    float acceleration;      /* mm/s^2 */
    float yaw_rate;          /* rad/s, > 0 turning right */
    float last_lap_s, best_lap_s;
    double progress_mm, lateral_mm, distance_mm, lap_progress_mm;
    /* The rangefinders, mm, 0 = no echo (located by the welcome's sensors). */
    float left, right, front, top;
} redeze_observation;

typedef struct redeze_remote
{
    int fd;
    unsigned char* buffer; /* received bytes */
    size_t used, capacity;
    size_t handed; /* bytes of the message handed out, dropped at the next call */
    uint32_t max_body;
    int timeout_ms; /* longest wait for a message; -1 forever */
    char error[256];
    /* From the welcome. */
    char* welcome; /* its JSON text, NUL-terminated */
    uint32_t car, cars, frame_ms, seed, observation_bytes;
    int realtime, resets;
    uint32_t offset[4]; /* left, right, front, top */
    /* The latest restart's episode, seed and simulated time (ms: 0 but for
       a restart the window's F3 asks mid-run); the latest end's JSON. */
    uint32_t episode, episode_seed, restart_time_ms;
    char* end_json;
    /* The shared memory (NULL on the socket alone): its rings' own counters. */
    unsigned char* shm;
    int shm_fd;
    uint32_t in_tail, out_head;
} redeze_remote;

/* --- little-endian scalars ------------------------------------------------ */

static inline uint32_t redeze__u32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static inline float redeze__f32(const unsigned char* p)
{
    uint32_t bits = redeze__u32(p);
    float v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

static inline double redeze__f64(const unsigned char* p)
{
    uint64_t bits = (uint64_t)redeze__u32(p) | ((uint64_t)redeze__u32(p + 4) << 32);
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

static inline void redeze__put_u32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static inline void redeze__put_f32(unsigned char* p, float v)
{
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    redeze__put_u32(p, bits);
}

/* --- a small JSON walker, enough for the welcome ----------------------------- */

static inline const char* redeze__json_skip_space(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return p;
}

/* Past one JSON value (string, number, literal, array, object); NULL if
   broken or nested deeper than 64. */
static inline const char* redeze__json_skip_nested(const char* p, int depth)
{
    if (depth > 64)
        return NULL;
    p = redeze__json_skip_space(p);
    if (*p == '"')
    {
        for (++p; *p && *p != '"'; ++p)
            if (*p == '\\' && p[1])
                ++p;
        return *p == '"' ? p + 1 : NULL;
    }
    if (*p == '{' || *p == '[')
    {
        const char close = *p == '{' ? '}' : ']';
        p = redeze__json_skip_space(p + 1);
        if (*p == close)
            return p + 1;
        for (;;)
        {
            if (close == '}')
            {
                p = redeze__json_skip_nested(p, depth + 1); /* the key */
                if (!p)
                    return NULL;
                p = redeze__json_skip_space(p);
                if (*p != ':')
                    return NULL;
                ++p;
            }
            p = redeze__json_skip_nested(p, depth + 1);
            if (!p)
                return NULL;
            p = redeze__json_skip_space(p);
            if (*p == ',')
            {
                p = redeze__json_skip_space(p + 1);
                continue;
            }
            return *p == close ? p + 1 : NULL;
        }
    }
    if (!*p)
        return NULL;
    while (*p && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\n')
        ++p;
    return p;
}

static inline const char* redeze__json_skip(const char* p)
{
    return redeze__json_skip_nested(p, 0);
}

/* The value of key among the members of the object starting at p, or NULL. */
static inline const char* redeze__json_member(const char* p, const char* key)
{
    size_t length = strlen(key);
    p = redeze__json_skip_space(p);
    if (*p != '{')
        return NULL;
    p = redeze__json_skip_space(p + 1);
    while (*p == '"')
    {
        const char* name = p + 1;
        const char* after = redeze__json_skip(p);
        if (!after)
            return NULL;
        int match = (size_t)(after - 1 - name) == length && strncmp(name, key, length) == 0;
        p = redeze__json_skip_space(after);
        if (*p != ':')
            return NULL;
        p = redeze__json_skip_space(p + 1);
        if (match)
            return p;
        p = redeze__json_skip(p);
        if (!p)
            return NULL;
        p = redeze__json_skip_space(p);
        if (*p != ',')
            return NULL;
        p = redeze__json_skip_space(p + 1);
    }
    return NULL;
}

static inline int redeze__json_u32(const char* object, const char* key, uint32_t* out)
{
    const char* v = redeze__json_member(object, key);
    if (!v || *v < '0' || *v > '9')
        return -1;
    *out = (uint32_t)strtoul(v, NULL, 10);
    return 0;
}

static inline int redeze__json_is(const char* value, const char* literal)
{
    return value && strncmp(value, literal, strlen(literal)) == 0;
}

/* --- the link ----------------------------------------------------------------- */

static inline int redeze__fail(redeze_remote* r, const char* what, const char* detail)
{
    snprintf(r->error, sizeof r->error, "%s%s%s", what, detail ? ": " : "", detail ? detail : "");
    return -1;
}

static inline uint32_t* redeze__counter(unsigned char* ring, size_t at)
{
    return (uint32_t*)(void*)(ring + at);
}

static inline double redeze__now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

/* Writes bytes into the client -> server ring, waking the server when it
   said it sleeps. */
static inline int redeze__ring_write(redeze_remote* r, const unsigned char* bytes, size_t size)
{
    unsigned char* ring = r->shm + REDEZE_RING_BYTES;
    unsigned char* data = ring + REDEZE_RING_DATA;
    while (size > 0)
    {
        uint32_t tail = __atomic_load_n(redeze__counter(ring, REDEZE_RING_TAIL), __ATOMIC_ACQUIRE);
        uint32_t used = r->out_head - tail;
        if (used > REDEZE_RING_CAPACITY)
            return redeze__fail(r, "the simulator broke the shared memory's ring", NULL);
        size_t room = REDEZE_RING_CAPACITY - used;
        if (room == 0)
        {
            sched_yield();
            continue;
        }
        size_t n = room < size ? room : size;
        size_t at = r->out_head % REDEZE_RING_CAPACITY;
        size_t first = n < REDEZE_RING_CAPACITY - at ? n : REDEZE_RING_CAPACITY - at;
        memcpy(data + at, bytes, first);
        memcpy(data, bytes + first, n - first);
        r->out_head += (uint32_t)n;
        __atomic_store_n(redeze__counter(ring, REDEZE_RING_HEAD), r->out_head, __ATOMIC_SEQ_CST);
        bytes += n;
        size -= n;
        if (__atomic_load_n(redeze__counter(ring, REDEZE_RING_SLEEPING), __ATOMIC_SEQ_CST))
        {
            const char wake = 1;
            if (send(r->fd, &wake, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
                return redeze__fail(r, "cannot wake the simulator", strerror(errno));
        }
    }
    return 0;
}

/* Appends what the server -> client ring holds to the buffer. */
static inline int redeze__ring_read(redeze_remote* r)
{
    unsigned char* ring = r->shm;
    uint32_t head = __atomic_load_n(redeze__counter(ring, REDEZE_RING_HEAD), __ATOMIC_ACQUIRE);
    uint32_t waiting = head - r->in_tail;
    if (waiting > REDEZE_RING_CAPACITY)
        return redeze__fail(r, "the simulator broke the shared memory's ring", NULL);
    if (waiting == 0)
        return 0;
    if (r->used + waiting > r->capacity)
    {
        size_t want = r->used + waiting + 65536;
        unsigned char* grown = (unsigned char*)realloc(r->buffer, want);
        if (!grown)
            return redeze__fail(r, "out of memory", NULL);
        r->buffer = grown;
        r->capacity = want;
    }
    size_t at = r->in_tail % REDEZE_RING_CAPACITY;
    size_t first = waiting < REDEZE_RING_CAPACITY - at ? waiting : REDEZE_RING_CAPACITY - at;
    memcpy(r->buffer + r->used, ring + REDEZE_RING_DATA + at, first);
    memcpy(r->buffer + r->used + first, ring + REDEZE_RING_DATA, waiting - first);
    r->used += waiting;
    r->in_tail = head;
    __atomic_store_n(redeze__counter(ring, REDEZE_RING_TAIL), r->in_tail, __ATOMIC_RELEASE);
    return 0;
}

static inline int redeze__send(redeze_remote* r, uint32_t type, const void* body, uint32_t size)
{
    unsigned char header[8];
    redeze__put_u32(header, size);
    redeze__put_u32(header + 4, type);
    /* One write for small messages: a command leaves in one segment. */
    unsigned char joined[64];
    const unsigned char* parts[2] = {header, (const unsigned char*)body};
    size_t sizes[2] = {8, size};
    int count = 2;
    if (size <= sizeof joined - 8)
    {
        memcpy(joined, header, 8);
        if (size)
            memcpy(joined + 8, body, size);
        parts[0] = joined;
        sizes[0] = 8 + size;
        count = 1;
    }
    if (r->shm)
    {
        for (int i = 0; i < count; ++i)
            if (redeze__ring_write(r, parts[i], sizes[i]) != 0)
                return -1;
        return 0;
    }
    for (int i = 0; i < count; ++i)
    {
        size_t done = 0;
        while (done < sizes[i])
        {
            ssize_t n = send(r->fd, parts[i] + done, sizes[i] - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return redeze__fail(r, "cannot send to the simulator", strerror(errno));
            done += (size_t)n;
        }
    }
    return 0;
}

/* The next message: its type, body and size (the body stays valid until the
   next call), or REDEZE_ERROR. */
static inline int redeze__receive(redeze_remote* r, const unsigned char** body, uint32_t* size)
{
    for (;;)
    {
        if (r->used >= 8)
        {
            uint32_t length = redeze__u32(r->buffer);
            uint32_t type = redeze__u32(r->buffer + 4);
            if (length > r->max_body)
                return redeze__fail(r, "the simulator sent a message over the cap", NULL);
            if (r->used >= 8 + (size_t)length)
            {
                /* Hand out the message; it is dropped at the next call. */
                static const unsigned char none = 0;
                *body = length ? r->buffer + 8 : &none;
                *size = length;
                r->handed = 8 + (size_t)length;
                return (int)type;
            }
        }
        size_t want = r->used < 8 ? 8 : 8 + (size_t)redeze__u32(r->buffer);
        size_t room = r->capacity;
        if (want < 65536)
            want = 65536;
        if (want > room)
        {
            unsigned char* grown = (unsigned char*)realloc(r->buffer, want);
            if (!grown)
                return redeze__fail(r, "out of memory", NULL);
            r->buffer = grown;
            r->capacity = want;
            room = want;
        }
        if (r->shm)
        {
            /* The ring first, for a while; then asleep on the socket, the
               simulator told so, until it wakes this side. */
            size_t before = r->used;
            if (redeze__ring_read(r) != 0)
                return REDEZE_ERROR;
            if (r->used > before)
                continue;
            double until = redeze__now_us() + REDEZE_RING_SPIN_US;
            while (r->used == before && redeze__now_us() < until)
            {
                sched_yield();
                if (redeze__ring_read(r) != 0)
                    return REDEZE_ERROR;
            }
            if (r->used > before)
                continue;
            __atomic_store_n(redeze__counter(r->shm, REDEZE_RING_SLEEPING), 1u, __ATOMIC_SEQ_CST);
            if (redeze__ring_read(r) != 0)
                return REDEZE_ERROR;
            if (r->used == before)
            {
                struct pollfd p = {r->fd, POLLIN, 0};
                int ready = poll(&p, 1, r->timeout_ms);
                if (ready == 0)
                    return redeze__fail(r, "the simulator sent nothing in time", NULL);
                char wake[64];
                ssize_t n = recv(r->fd, wake, sizeof wake, MSG_DONTWAIT);
                if (n == 0)
                {
                    redeze__ring_read(r);
                    if (r->used == before)
                        return redeze__fail(r, "the simulator closed the connection", NULL);
                }
            }
            __atomic_store_n(redeze__counter(r->shm, REDEZE_RING_SLEEPING), 0u, __ATOMIC_RELAXED);
            continue;
        }
        if (r->timeout_ms >= 0)
        {
            struct pollfd p = {r->fd, POLLIN, 0};
            int ready = poll(&p, 1, r->timeout_ms);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return redeze__fail(r, "the simulator sent nothing in time", NULL);
        }
        /* recvmsg: the welcome may carry the shared memory's descriptor. */
        char control[CMSG_SPACE(sizeof(int))];
        struct iovec part = {r->buffer + r->used, room - r->used};
        struct msghdr header;
        memset(&header, 0, sizeof header);
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        ssize_t n = recvmsg(r->fd, &header, MSG_CMSG_CLOEXEC);
        for (struct cmsghdr* c = CMSG_FIRSTHDR(&header); n > 0 && c; c = CMSG_NXTHDR(&header, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int)))
            {
                int fd;
                memcpy(&fd, CMSG_DATA(c), sizeof fd);
                if (r->shm_fd >= 0)
                    close(r->shm_fd);
                r->shm_fd = fd;
            }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return redeze__fail(r, "the simulator closed the connection", NULL);
        if (n < 0)
            return redeze__fail(r, "cannot receive from the simulator", strerror(errno));
        r->used += (size_t)n;
    }
}

/* Drops the message redeze__receive handed out. */
static inline void redeze__consume(redeze_remote* r)
{
    if (!r->handed)
        return;
    memmove(r->buffer, r->buffer + r->handed, r->used - r->handed);
    r->used -= r->handed;
    r->handed = 0;
}

static inline void redeze__read_observation(const unsigned char* b, const redeze_remote* r,
                                            redeze_observation* o)
{
    o->frame = redeze__u32(b);
    o->time_ms = redeze__u32(b + 4);
    o->episode = redeze__u32(b + 8);
    o->flags = redeze__u32(b + 12);
    o->applied_frame = redeze__u32(b + 16);
    o->laps = redeze__u32(b + 20);
    o->lap_elapsed_ms = redeze__u32(b + 24);
    o->contacts = redeze__u32(b + 28);
    o->speed = redeze__f32(b + 32);
    o->user_steering = redeze__f32(b + 36);
    o->user_throttle = redeze__f32(b + 40);
    o->x = redeze__f32(b + 44);
    o->z = redeze__f32(b + 48);
    o->heading_deg = redeze__f32(b + 52);
    o->acceleration = redeze__f32(b + 56);
    o->yaw_rate = redeze__f32(b + 60);
    o->last_lap_s = redeze__f32(b + 64);
    o->best_lap_s = redeze__f32(b + 68);
    o->progress_mm = redeze__f64(b + 72);
    o->lateral_mm = redeze__f64(b + 80);
    o->distance_mm = redeze__f64(b + 88);
    o->lap_progress_mm = redeze__f64(b + 96);
    o->left = redeze__f32(b + r->offset[0]);
    o->right = redeze__f32(b + r->offset[1]);
    o->front = redeze__f32(b + r->offset[2]);
    o->top = redeze__f32(b + r->offset[3]);
}

static inline int redeze__read_welcome(redeze_remote* r, const unsigned char* body, uint32_t size)
{
    free(r->welcome);
    r->welcome = (char*)malloc((size_t)size + 1);
    if (!r->welcome)
        return redeze__fail(r, "out of memory", NULL);
    memcpy(r->welcome, body, size);
    r->welcome[size] = '\0';
    const char* w = r->welcome;
    uint32_t version = 0;
    const char* observation = redeze__json_member(w, "observation");
    if (redeze__json_u32(w, "version", &version) != 0 || version != REDEZE_PROTOCOL_VERSION ||
        redeze__json_u32(w, "car", &r->car) != 0 || redeze__json_u32(w, "cars", &r->cars) != 0 ||
        redeze__json_u32(w, "frame_ms", &r->frame_ms) != 0 || redeze__json_u32(w, "seed", &r->seed) != 0 ||
        !observation || redeze__json_u32(observation, "bytes", &r->observation_bytes) != 0 ||
        redeze__json_u32(w, "max_message_bytes", &r->max_body) != 0)
        return redeze__fail(r, "the welcome is not one of version 1", NULL);
    r->realtime = redeze__json_is(redeze__json_member(w, "mode"), "\"realtime\"");
    r->resets = redeze__json_is(redeze__json_member(w, "resets"), "true");
    /* The rangefinders by name. */
    static const char* names[4] = {"\"left\"", "\"right\"", "\"front\"", "\"top\""};
    int found = 0;
    const char* p = redeze__json_member(w, "sensors");
    if (!p || *p != '[')
        return redeze__fail(r, "the welcome lists no sensors", NULL);
    p = redeze__json_skip_space(p + 1);
    while (*p == '{')
    {
        const char* name = redeze__json_member(p, "name");
        uint32_t offset = 0;
        for (int i = 0; i < 4; ++i)
            if (redeze__json_is(name, names[i]) && redeze__json_u32(p, "offset", &offset) == 0 &&
                offset + 4 <= r->observation_bytes)
            {
                r->offset[i] = offset;
                found |= 1 << i;
            }
        p = redeze__json_skip(p);
        if (!p)
            break;
        p = redeze__json_skip_space(p);
        if (*p == ',')
            p = redeze__json_skip_space(p + 1);
    }
    if (found != 15)
        return redeze__fail(r, "the welcome lacks a rangefinder (left, right, front, top)", NULL);
    return 0;
}

static inline void redeze__json_text(char* out, size_t room, const char* text)
{
    /* A JSON string of text (quotes, backslashes and control characters escaped). */
    size_t n = 0;
    out[n++] = '"';
    for (; *text && n + 8 < room; ++text)
    {
        unsigned char c = (unsigned char)*text;
        if (c == '"' || c == '\\')
        {
            out[n++] = '\\';
            out[n++] = (char)c;
        }
        else if (c < 0x20)
            n += (size_t)snprintf(out + n, room - n, "\\u%04x", c);
        else
            out[n++] = (char)c;
    }
    out[n++] = '"';
    out[n] = '\0';
}

/* --- the API ------------------------------------------------------------------------ */

/* Joins over an already connected socket (a socket pair's end handed over,
   say): sends the join (name and token may be NULL) and reads the welcome.
   0, or -1 with error set (a refusal says the server's reason). */
static inline int redeze_remote_attach_with(redeze_remote* r, int fd, const char* client, const char* token,
                                            int flags)
{
    memset(r, 0, sizeof *r);
    r->fd = fd;
    r->shm_fd = -1;
    r->timeout_ms = -1;
    r->max_body = 1u << 20;
    char join[1400];
    char name[600] = "\"\"", secret[600] = "\"\"";
    if (client)
        redeze__json_text(name, sizeof name, client);
    if (token)
        redeze__json_text(secret, sizeof secret, token);
    int length = snprintf(join, sizeof join,
                          "{\"protocol\": \"redeze-remote\", \"version\": %d, \"client\": %s%s%s%s}",
                          REDEZE_PROTOCOL_VERSION, name, token ? ", \"token\": " : "", token ? secret : "",
                          (flags & REDEZE_SHARED_MEMORY) ? ", \"transport\": \"shm\"" : "");
    if (redeze__send(r, REDEZE_JOIN, join, (uint32_t)length) != 0)
        return -1;
    const unsigned char* body;
    uint32_t size;
    int type = redeze__receive(r, &body, &size);
    if (type == REDEZE_WELCOME)
    {
        int read = redeze__read_welcome(r, body, size);
        redeze__consume(r);
        if (read == 0 && redeze__json_is(redeze__json_member(r->welcome, "transport"), "\"shm\""))
        {
            /* The rest of the stream is in the rings; nothing follows the
               welcome on the socket but wake-ups. */
            void* memory = r->shm_fd >= 0 ? mmap(NULL, REDEZE_SHARED_MEMORY_BYTES, PROT_READ | PROT_WRITE,
                                                 MAP_SHARED, r->shm_fd, 0)
                                          : MAP_FAILED;
            if (memory == MAP_FAILED)
                return redeze__fail(r, "the welcome's shared memory cannot be mapped", strerror(errno));
            r->shm = (unsigned char*)memory;
            r->in_tail = __atomic_load_n(redeze__counter(r->shm, REDEZE_RING_TAIL), __ATOMIC_ACQUIRE);
            r->out_head = __atomic_load_n(redeze__counter(r->shm + REDEZE_RING_BYTES, REDEZE_RING_HEAD),
                                          __ATOMIC_ACQUIRE);
            if (r->used)
                return redeze__fail(r, "the simulator sent bytes on the socket after a shared-memory welcome",
                                    NULL);
        }
        return read;
    }
    if (type == REDEZE_REFUSE)
    {
        char why[200];
        snprintf(why, sizeof why, "%.*s", (int)(size < 199 ? size : 199), (const char*)body);
        redeze__consume(r);
        return redeze__fail(r, "the simulator refused the join", why);
    }
    if (type != REDEZE_ERROR)
        return redeze__fail(r, "the simulator answered the join with something else than a welcome", NULL);
    return -1;
}

static inline int redeze_remote_attach(redeze_remote* r, int fd, const char* client, const char* token)
{
    return redeze_remote_attach_with(r, fd, client, token, 0);
}

/* Connects to "unix:PATH" or "tcp:HOST:PORT" (HOST numeric, or localhost)
   and joins; flags REDEZE_SHARED_MEMORY asks for the shared-memory
   transport (a Unix socket's server may give it). 0, or -1 with error set. */
static inline int redeze_remote_connect_with(redeze_remote* r, const char* address, const char* client,
                                             const char* token, int flags)
{
    memset(r, 0, sizeof *r);
    r->fd = -1;
    r->shm_fd = -1;
    int fd = -1;
    if (strncmp(address, "unix:", 5) == 0)
    {
        struct sockaddr_un un;
        memset(&un, 0, sizeof un);
        un.sun_family = AF_UNIX;
        if (strlen(address + 5) >= sizeof un.sun_path)
            return redeze__fail(r, "the socket path is too long", address);
        strcpy(un.sun_path, address + 5);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, (struct sockaddr*)&un, sizeof un) != 0)
        {
            redeze__fail(r, "cannot connect", strerror(errno));
            if (fd >= 0)
                close(fd);
            return -1;
        }
    }
    else if (strncmp(address, "tcp:", 4) == 0)
    {
        char host[64];
        const char* rest = address + 4;
        const char* colon = strrchr(rest, ':');
        if (!colon || (size_t)(colon - rest) >= sizeof host)
            return redeze__fail(r, "not tcp:HOST:PORT", address);
        memcpy(host, rest, (size_t)(colon - rest));
        host[colon - rest] = '\0';
        if (strcmp(host, "localhost") == 0)
            strcpy(host, "127.0.0.1");
        int port = atoi(colon + 1);
        struct sockaddr_storage storage;
        socklen_t length;
        memset(&storage, 0, sizeof storage);
        char* h = host;
        if (h[0] == '[')
        {
            ++h;
            h[strlen(h) - 1] = '\0';
        }
        struct sockaddr_in* v4 = (struct sockaddr_in*)&storage;
        struct sockaddr_in6* v6 = (struct sockaddr_in6*)&storage;
        if (inet_pton(AF_INET, h, &v4->sin_addr) == 1)
        {
            v4->sin_family = AF_INET;
            v4->sin_port = htons((uint16_t)port);
            length = sizeof *v4;
        }
        else if (inet_pton(AF_INET6, h, &v6->sin6_addr) == 1)
        {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons((uint16_t)port);
            length = sizeof *v6;
        }
        else
            return redeze__fail(r, "not a numeric host", address);
        fd = socket(storage.ss_family, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, (struct sockaddr*)&storage, length) != 0)
        {
            redeze__fail(r, "cannot connect", strerror(errno));
            if (fd >= 0)
                close(fd);
            return -1;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    else
        return redeze__fail(r, "not unix:PATH nor tcp:HOST:PORT", address);
    if (redeze_remote_attach_with(r, fd, client, token, flags) != 0)
    {
        char why[sizeof r->error];
        memcpy(why, r->error, sizeof why);
        close(fd);
        if (r->shm)
            munmap(r->shm, REDEZE_SHARED_MEMORY_BYTES);
        if (r->shm_fd >= 0)
            close(r->shm_fd);
        free(r->welcome);
        free(r->buffer);
        memset(r, 0, sizeof *r);
        r->fd = -1;
        r->shm_fd = -1;
        memcpy(r->error, why, sizeof why);
        return -1;
    }
    return 0;
}

static inline int redeze_remote_connect(redeze_remote* r, const char* address, const char* client,
                                        const char* token)
{
    return redeze_remote_connect_with(r, address, client, token, 0);
}

/* Waits for the next message and returns its type: REDEZE_OBSERVATION (o
   filled), REDEZE_RESTART (an episode begins: forget your memory;
   r->episode, r->episode_seed, r->restart_time_ms), REDEZE_END (r->end_json; o filled with the
   state the last frame left), REDEZE_GOODBYE, or REDEZE_ERROR (r->error). */
static inline int redeze_remote_next(redeze_remote* r, redeze_observation* o)
{
    redeze__consume(r);
    const unsigned char* body;
    uint32_t size;
    int type = redeze__receive(r, &body, &size);
    switch (type)
    {
    case REDEZE_OBSERVATION:
        if (size < r->observation_bytes)
            return redeze__fail(r, "an observation is too short", NULL);
        redeze__read_observation(body, r, o);
        return type;
    case REDEZE_RESTART:
        if (size != 16)
            return redeze__fail(r, "a restart is not 16 bytes", NULL);
        r->restart_time_ms = redeze__u32(body + 4);
        r->episode = redeze__u32(body + 8);
        r->episode_seed = redeze__u32(body + 12);
        return type;
    case REDEZE_END:
    {
        uint32_t n = size >= 4 ? redeze__u32(body) : 0;
        if (size < 4 || n > size - 4 || (n && n < r->observation_bytes))
            return redeze__fail(r, "an end is malformed", NULL);
        if (n)
            redeze__read_observation(body + 4, r, o);
        free(r->end_json);
        r->end_json = (char*)malloc(size - 4 - n + 1);
        if (r->end_json)
        {
            memcpy(r->end_json, body + 4 + n, size - 4 - n);
            r->end_json[size - 4 - n] = '\0';
        }
        return type;
    }
    case REDEZE_GOODBYE:
    case REDEZE_ERROR:
        return type;
    default:
        return redeze__fail(r, "the simulator sent a message this client does not know", NULL);
    }
}

/* The commands for the frame of o. 0, or -1 with error set. */
static inline int redeze_remote_command(redeze_remote* r, const redeze_observation* o, float steering,
                                        float throttle)
{
    unsigned char body[16];
    redeze__put_u32(body, o->frame);
    redeze__put_u32(body + 4, o->time_ms);
    redeze__put_f32(body + 8, steering);
    redeze__put_f32(body + 12, throttle);
    return redeze__send(r, REDEZE_COMMAND, body, sizeof body);
}

/* Asks for a new episode (when the welcome allows resets) in answer to o
   (the latest observation, or the end's), with a new seed when has_seed. A
   restart and its first observation follow. */
static inline int redeze_remote_reset(redeze_remote* r, const redeze_observation* o, int has_seed,
                                      uint32_t seed)
{
    unsigned char body[16];
    redeze__put_u32(body, o->frame);
    redeze__put_u32(body + 4, o->time_ms);
    redeze__put_u32(body + 8, has_seed ? 1u : 0u);
    redeze__put_u32(body + 12, has_seed ? seed : 0u);
    return redeze__send(r, REDEZE_RESET, body, sizeof body);
}

/* Says goodbye and closes the connection. */
static inline void redeze_remote_close(redeze_remote* r)
{
    if (r->fd >= 0)
    {
        redeze__send(r, REDEZE_GOODBYE, NULL, 0);
        close(r->fd);
    }
    if (r->shm)
        munmap(r->shm, REDEZE_SHARED_MEMORY_BYTES);
    if (r->shm_fd >= 0)
        close(r->shm_fd);
    r->shm = NULL;
    r->shm_fd = -1;
    free(r->buffer);
    free(r->welcome);
    free(r->end_json);
    r->buffer = NULL;
    r->welcome = NULL;
    r->end_json = NULL;
    r->fd = -1;
}

#endif
