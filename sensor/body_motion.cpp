#include "sensor/body_motion.h"

body_motion built_in_motion(const motion_state& previous, const motion_state& now, double dt_s)
{
    body_motion m;
    m.forward_mm_s = now.speed;
    m.yaw_rate_rad_s = now.yaw_rate;
    if (dt_s > 0)
    {
        m.forward_acceleration_mm_s2 =
            now.speed > 0.f ? double(now.acceleration) : (double(now.speed) - previous.speed) / dt_s;
        m.yaw_acceleration_rad_s2 = (double(now.yaw_rate) - previous.yaw_rate) / dt_s;
    }
    return m;
}
