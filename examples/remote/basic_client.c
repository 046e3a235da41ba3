/* basic_client: drives a remote car of the REDeze simulator by the basic
 * autopilot's law (sim/Cbasic_autopilot.cpp), bit for bit in float
 * arithmetic, so that
 *
 *     redeze-headless --serve unix:/tmp/s.sock --autopilot remote &
 *     build/examples/remote/basic_client unix:/tmp/s.sock
 *
 * writes the bytes of redeze-headless without an autopilot option.
 *
 * Usage: basic_client ADDRESS   (unix:PATH or tcp:HOST:PORT)
 * With REDEZE_REMOTE_TRANSPORT=shm in the environment it asks for the
 * shared-memory transport (a Unix socket's server gives it).
 * Exit: 0 when the simulator ended the run, 1 when the link failed, 64 for
 * a bad argument.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clients/c/redeze_remote.h"

/* The basic autopilot's law: steer towards the side with more room
   (0.002 per mm of right minus left, a missing echo counting as the 6000 mm
   range), cruise at 6500 mm/s, 3000 mm/s slower per unit of steering beyond
   0.05. Each operation rounds to float as the C++ does; the target speed is
   formed in double. */
static void basic_law(float left, float right, float speed, float* steering, float* throttle)
{
    float d;
    if (left == 0.f)
        d = right - 6000.f;
    else if (right == 0.f)
        d = 6000.f - left;
    else if (left > 0.f && right > 0.f)
        d = right - left;
    else
        d = 0.f;
    const float c = (0.f - d) * (-0.002f);
    float target;
    if (c > 1.f)
    {
        *steering = 1.f;
        target = (float)(6500.0 - 0.95 * 3000.0);
    }
    else if (c < -1.f)
    {
        *steering = -1.f;
        target = (float)(6500.0 - 0.95 * 3000.0);
    }
    else
    {
        *steering = c;
        const double excess = (double)fabsf(c) - 0.05;
        target = excess > 0.0 ? (float)(6500.0 - excess * 3000.0) : 6500.f;
    }
    float t = (target - speed) * 0.005f;
    if (t > 1.f)
        t = 1.f;
    else if (t < -1.f)
        t = -1.f;
    *throttle = t;
}

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-')
    {
        fprintf(stderr, "usage: %s ADDRESS   (unix:PATH or tcp:HOST:PORT)\n", argv[0]);
        return 64;
    }
    redeze_remote r;
    const char* transport = getenv("REDEZE_REMOTE_TRANSPORT");
    const int flags = transport && strcmp(transport, "shm") == 0 ? REDEZE_SHARED_MEMORY : 0;
    if (redeze_remote_connect_with(&r, argv[1], "basic_client.c", NULL, flags) != 0)
    {
        fprintf(stderr, "basic_client: %s\n", r.error);
        return 1;
    }
    redeze_observation o;
    int status = 1;
    for (;;)
    {
        const int kind = redeze_remote_next(&r, &o);
        if (kind == REDEZE_OBSERVATION)
        {
            float steering, throttle;
            basic_law(o.left, o.right, o.speed, &steering, &throttle);
            if (redeze_remote_command(&r, &o, steering, throttle) != 0)
                break;
        }
        else if (kind == REDEZE_RESTART)
            continue; /* the law has no memory to forget */
        else if (kind == REDEZE_END || kind == REDEZE_GOODBYE)
        {
            status = 0;
            break;
        }
        else
            break;
    }
    if (status != 0)
        fprintf(stderr, "basic_client: %s\n", r.error);
    redeze_remote_close(&r);
    return status;
}
