#ifndef REDEZE_WINDOW_CRACE_CAR_MODEL_H
#define REDEZE_WINDOW_CRACE_CAR_MODEL_H

#include <irrlicht.h>

class Capp;
class Csession;

// Another car of a race as the window shows it: a copy of the window's own
// car's parts (the body in the car's colour, the wheels and lidars black,
// the lidars on that car's mounts) in the window's scene, placed each drawn
// frame where the car is. The car itself is simulated apart, in a session
// of its own without a window; the model only shows it, and the window's
// on-board camera and lidar views can ride on it. Unlit and unfogged, as the
// car of the window.
class Crace_car_model
{
public:
    // Builds the model of car in the scene of window (its scene manager,
    // owned there), the body in colour.
    Crace_car_model(Capp& window, const Csession& car, irr::video::SColor colour);

    // Takes the car's pose (as its latest frame left it) and brings the
    // model's absolute transformations up to date.
    void follow();

    irr::scene::ISceneNode* body() const { return model_body; }
    // The model's lidar nodes, left, right, front and top.
    irr::scene::ISceneNode* const* lidars() const { return model_lidars; }

private:
    const Csession& car;
    irr::scene::ISceneNode* model_body;
    irr::scene::ISceneNode* model_lidars[4];
};

#endif
