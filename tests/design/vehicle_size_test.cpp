#include <gtest/gtest.h>

#include "design/vehicle_size.h"
#include "tests/support/vehicle_sizes.h"
#include "vehicle/vehicle_catalogue.h"

namespace
{
// The sizes read from each built-in vehicle's file against the tests' own
// table of them, worked out by hand from the same files.
TEST(VehicleSize, EachBuiltInVehiclesFileGivesTheSizesOfTheTable)
{
    ASSERT_EQ(builtin_vehicle_sizes().size(), builtin_vehicle_names().size());
    for (const sized_vehicle& v : builtin_vehicle_sizes())
    {
        vehicle_description vehicle;
        ASSERT_TRUE(builtin_vehicle(v.name, vehicle)) << v.name;
        const vehicle_size s = vehicle_size_of(vehicle);
        EXPECT_EQ(s.footprint_length_mm, v.size.footprint_length_mm) << v.name;
        EXPECT_EQ(s.footprint_width_mm, v.size.footprint_width_mm) << v.name;
        EXPECT_NEAR(s.full_lock_radius_mm, v.size.full_lock_radius_mm, 0.05) << v.name;
        EXPECT_NEAR(s.cornering_radius_mm, v.size.cornering_radius_mm, 0.05) << v.name;
        EXPECT_EQ(s.height_mm, v.size.height_mm) << v.name;
    }
    vehicle_description model;
    ASSERT_TRUE(builtin_vehicle(default_vehicle_name, model));
    EXPECT_TRUE(same_size(vehicle_size_of(model), model_car_size))
        << "bit for bit: model-car's tracks keep theirs";
}

TEST(VehicleSize, ASteeringOffCentreTurnsTheWorseWayNoTighterAndSlidingTyresWiden)
{
    vehicle_description racer;
    ASSERT_TRUE(builtin_vehicle("racer-1-10", racer));
    const vehicle_size straight = vehicle_size_of(racer);
    racer.steering.centre_offset_deg = 4;
    const vehicle_size off = vehicle_size_of(racer);
    racer.steering.centre_offset_deg = -4;
    EXPECT_EQ(vehicle_size_of(racer).full_lock_radius_mm, off.full_lock_radius_mm) << "either way off";
    EXPECT_GT(off.full_lock_radius_mm, straight.full_lock_radius_mm);
    racer.steering.centre_offset_deg = 0;
    racer.dynamics.rear_tyre.d = 0.5;  // the lesser tyre's grip: v^2 / (0.5 g)
    EXPECT_NEAR(vehicle_size_of(racer).cornering_radius_mm, 3.65 * 3.65 / (0.5 * 9.81) * 1000, 1e-6);
    racer.dynamics.model = vehicle_dynamics::model_kind::kinematic;
    EXPECT_EQ(vehicle_size_of(racer).cornering_radius_mm, straight.full_lock_radius_mm)
        << "a kinematic car never slides";
}
}  // namespace
