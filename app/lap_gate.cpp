#include "app/lap_gate.h"

bool inside_gate_box(const irr::core::aabbox3df& box, const irr::core::vector3df& p)
{
    // Written as "min <= p && p <= max" so that NaN fails every test.
    return box.MinEdge.X <= p.X && p.X <= box.MaxEdge.X && box.MinEdge.Y <= p.Y && p.Y <= box.MaxEdge.Y &&
           box.MinEdge.Z <= p.Z && p.Z <= box.MaxEdge.Z;
}

bool gate_entry_accepted(irr::u32 last_crossing_ms, irr::u32 now)
{
    return static_cast<irr::u32>(last_crossing_ms + 1000u) < now;
}
