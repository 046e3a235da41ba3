#include "assets/track_catalogue.h"

#include "world/track_layout.h"

namespace
{
using piece = Ctrack_design::piece;
const double closing = Ctrack_design::closing;

// The start pose: every track but the default begins its first piece there.
const Ctrack_design::point start{track_layout::start_x, track_layout::start_z};
const double towards_minus_x = 180;
// The corridor of the default track, which the basic autopilot laps at 5 to
// 50 ms frames (Ctrack_design.cpp).
const double full_half_width = 800;

// The basic autopilot reaches full lock at about 3.65 m/s, where the car's
// tightest path has a radius of about 1080 mm (motion_model.cpp); hairpins of
// 1200 mm are the tightest it follows without sliding wide into the outer
// wall.
std::vector<track_entry> make_catalogue()
{
    return {
        {"default", "the first track: a long straight, two wide 180-degree turns and a gentle S-bend",
         Ctrack_design::default_layout()},

        // A short start straight, a swerve through a chicane, a hairpin made
        // of two quarter turns, and a keyhole hairpin on the far leg.
        {"technical",
         "tight and twisty: a chicane, 1200 mm hairpins and a keyhole bend",
         {start,
          towards_minus_x,
          full_half_width,
          {
              {2200, 0, 0},
              {0, 1500, -35},  // chicane: left, right, left, back on z = start_z
              {0, 1500, 70},
              {0, 1500, -35},
              {800, 0, 0},  // the arch and the red line stand here
              {0, 1200, 90},
              {closing, 0, 0},
              {0, 1200, 90},
              {closing, 0, 0},
              {0, 1200, -90},  // keyhole: out to the left, round to the right, back
              {600, 0, 0},
              {0, 1200, 180},
              {600, 0, 0},
              {0, 1200, -90},
              {0, 1400, 90},
              {800, 0, 0},
              {0, 1400, 90},
              {500, 0, 0},
          }}},

        // A 7 m start straight, wide turns, a sweeping swerve on the back
        // straight and a two-part turn at the far end.
        {"fast",
         "long straights and sweeping bends of 2000 to 4000 mm radius",
         {start,
          towards_minus_x,
          full_half_width,
          {
              {7000, 0, 0},
              {0, 2200, 90},
              {closing, 0, 0},
              {0, 2200, 90},
              {closing, 0, 0},
              {0, 4000, -15},
              {0, 4000, 30},
              {0, 4000, -15},
              {0, 3000, 45},
              {1000, 0, 0},
              {0, 3000, 45},
              {400, 0, 0},
              {0, 2000, 90},
              {300, 0, 0},
          }}},

        // The corridor narrows to 1000 mm on the start straight and widens
        // again before the arch; the back straight has a lane change.
        {"narrows",
         "a 1000 mm wide narrowing on the start straight and a lane change on the back straight",
         {start,
          towards_minus_x,
          full_half_width,
          {
              {600, 0, 0},
              {1000, 0, 0, 500},  // taper in
              {2500, 0, 0},
              {1000, 0, 0, full_half_width},  // taper out
              {1300, 0, 0},
              {0, 1500, 180},
              {closing, 0, 0},
              {0, 1800, -30},  // lane change: about 780 mm to the left
              {600, 0, 0},
              {0, 1800, 30},
              {1000, 0, 0},
              {0, 1500, 90},
              {closing, 0, 0},
              {0, 1500, 90},
              {300, 0, 0},
          }}},
    };
}
}  // namespace

const std::vector<track_entry>& track_catalogue()
{
    static const std::vector<track_entry> catalogue = make_catalogue();
    return catalogue;
}

const track_entry* find_track(const std::string& name)
{
    for (const track_entry& entry : track_catalogue())
        if (name == entry.name)
            return &entry;
    return nullptr;
}
