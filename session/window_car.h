#ifndef REDEZE_SESSION_WINDOW_CAR_H
#define REDEZE_SESSION_WINDOW_CAR_H

#include "car/car_state.h"

class Capp;

// A window draws the session's car; it does not simulate it. Before each
// drawn frame the application's car is posed from the car's plain state:
// the body node at the car's pose (its parts' absolute transformations
// brought up to date, so that the lidar views cast from where the car is),
// the front wheels' shown steering, and the values the panel and the gauges
// read (speed, accelerations, the mixed commands, the laps, the readings).
void show_car(Capp& app, const car_state& car);

#endif
