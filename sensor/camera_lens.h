#ifndef REDEZE_SENSOR_CAMERA_LENS_H
#define REDEZE_SENSOR_CAMERA_LENS_H

#include "sensor/sensor_description.h"

// A camera's radial lens distortion (Brown-Conrady, two terms): a point of
// the undistorted picture at radius r from its centre, in units of the focal
// length, lands at lens_radius(r) = r (1 + k1 r^2 + k2 r^4).
double lens_radius(double r, double k1, double k2);

// The undistorted radius that lands at rd (Newton's method from rd, on the
// increasing part of the curve).
double lens_inverse(double rd, double k1, double k2);

// True when the lens folds the picture over: its radius stops growing with
// the undistorted radius before it reaches the picture's corners (one
// direction would be seen twice).
bool lens_folds(const camera_description& description);

#endif
