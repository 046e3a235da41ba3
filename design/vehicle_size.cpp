#include "design/vehicle_size.h"

double tightest_bend_mm(const vehicle_size& vehicle)
{
    return vehicle.full_lock_radius_mm + vehicle.footprint_width_mm;
}

double narrowest_walls_mm(const vehicle_size& vehicle)
{
    return vehicle.footprint_length_mm;
}

bool same_size(const vehicle_size& a, const vehicle_size& b)
{
    return a.footprint_length_mm == b.footprint_length_mm && a.footprint_width_mm == b.footprint_width_mm &&
           a.full_lock_radius_mm == b.full_lock_radius_mm && a.cornering_radius_mm == b.cornering_radius_mm &&
           a.height_mm == b.height_mm;
}
