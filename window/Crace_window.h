#ifndef REDEZE_WINDOW_CRACE_WINDOW_H
#define REDEZE_WINDOW_CRACE_WINDOW_H

#include <memory>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "race/Crace.h"
#include "window/Crace_car_model.h"

// The windowed program showing a race (redeze --car ... --car ...): the
// race of the runner (race/Crace.h) at the fixed step, car 1 simulated
// in the window's own session (its scene is the window's) and every other
// car in a session of its own, shown in the window by a model in its body
// colour (Crace_car_model). Steps as the fixed step of one car does
// (window/Cstep_scheduler.h), so each car's telemetry and trace are the
// runner's, byte for byte, when no key is pressed.
//
// Keys: F2, F3 and F4 act on every car, at the race's time; F6 moves the
// on-board camera (F11) and the lidar views (F5) to the next car; the others
// act as in the window of one car. The panel lists the cars in the race's
// order: position, car, laps and the latest lap, in each car's colour.
class Crace_window : public irr::IEventReceiver
{
public:
    // The cars' body colours, car 1 first (black, as a car alone).
    static const irr::video::SColor car_colours[max_race_cars];

    // options: the race, car 1 with window set; step_ms its frame period.
    // autostart: the autopilots drive from the first step, as F3 at time 0
    // does; otherwise they wait for F3.
    Crace_window(race_options options, bool autostart);
    ~Crace_window() override;
    Crace_window(const Crace_window&) = delete;
    Crace_window& operator=(const Crace_window&) = delete;

    // Starts the race, opening the window, and builds the other cars'
    // models and the panel; false with error() before any step.
    bool start();
    // Steps and draws until the window is closed (or SIGINT, SIGTERM); false
    // with error() when a car's frame failed or a file could not be written.
    bool run();
    const std::string& error() const { return failure; }

    bool OnEvent(const irr::SEvent& event) override;

private:
    void draw();
    void show_standings();
    // The car the on-board camera and the lidar views follow.
    void view(std::size_t car);

    Crace race;
    bool drive_at_start;
    std::vector<std::unique_ptr<Crace_car_model>> models;  // cars 2, 3, ...
    std::vector<irr::gui::IGUIStaticText*> rows;
    std::vector<lidar_obstacle> viewed_bodies;
    std::size_t viewed = 0;
    std::string failure;
};

#endif
