#ifndef REDEZE_PYTHON_CGYM_FLEET_H
#define REDEZE_PYTHON_CGYM_FLEET_H

#include <memory>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "python/Cgym_car.h"

// The cars of redeze.VectorEnv, stepped together by one call. A car whose
// episode ended at one step is reset at its next step instead of being
// stepped (its commands are ignored): the "next step" autoreset of
// Gymnasium's vector environments. It keeps its seed.
class Cgym_fleet
{
public:
    // One car per options (each with its own seed), all under rules.
    Cgym_fleet(const std::vector<session_options>& options, const gym_rules& rules);

    // Loads the track for every car; false with error() naming the car.
    bool start();
    // Every car to a new episode, car i with seeds[i].
    bool reset(const std::vector<irr::u32>& seeds);
    // One frame for every car. actions: size() rows of (steering, throttle),
    // finite; clipped to [-1, 1] here. Writes size() rows of the observation
    // (Cgym_car::observation) and size() rewards and flags. False with
    // error() naming the car when a session failed; the cars before it have
    // stepped.
    bool step(const double* actions, float* observations, double* rewards, bool* terminated, bool* truncated);

    std::size_t size() const { return cars.size(); }
    const Cgym_car& car(std::size_t i) const { return *cars[i]; }
    const std::string& error() const { return failure; }

private:
    bool failed(std::size_t i, const char* doing);

    std::vector<std::unique_ptr<Cgym_car>> cars;
    std::string failure;
};

#endif
