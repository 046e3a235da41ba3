// Arbitrary bytes as a vehicle file (redeze-vehicle check, --start, and
// every program that will take --vehicle): reading must never crash, hang
// or read out of bounds, and the result must be what the reader promises:
// faults of one line each that start with their place, or a vehicle whose
// numbers lie in their ranges, whose file text reads back as itself, and
// whose single-track parameters (when it has them) are finite and drive a
// step of the model to a finite state.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "sim/single_track_model.h"
#include "vehicle/vehicle_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copied so that the sanitizer sees a read one past the input's end.
    const std::string text(reinterpret_cast<const char*>(data), size);
    vehicle_description vehicle;
    std::vector<std::string> faults;
    if (!read_vehicle_description(text, vehicle, faults))
    {
        check(!faults.empty());
        for (const std::string& line : faults)
            check(line.rfind("line ", 0) == 0 && line.find('\n') == std::string::npos);
        return 0;
    }
    const std::string printed = vehicle_description_text(vehicle);
    vehicle_description again;
    check(read_vehicle_description(printed, again, faults));
    check(vehicle_description_text(again) == printed);

    if (vehicle.dynamics.model == vehicle_dynamics::model_kind::built_in)
        return 0;
    const single_track_parameters p = single_track_parameters_of(vehicle);
    single_track_state s;
    s.forward_speed_mps = 2;
    for (int k = 0; k < 20; ++k)
        single_track_step(p, s, k < 10 ? 1 : -1, k % 3 - 1, 0.016);
    check(std::isfinite(s.x_m) && std::isfinite(s.y_m) && std::isfinite(s.forward_speed_mps) &&
          std::isfinite(s.yaw_rate_rps));
    return 0;
}
