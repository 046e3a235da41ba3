#ifndef REDEZE_SIM_LIDAR_BEAM_LENGTH_H
#define REDEZE_SIM_LIDAR_BEAM_LENGTH_H

// Length of every lidar beam, sensor and view alike, mm: beyond it a lidar
// has no echo (reads 0). A plain number without engine types, so that the
// track's facts (world/track_layout.h) and the assets generator, which does
// not link the engine, name it from here too.
constexpr float lidar_beam_length = 6000.f;

#endif
