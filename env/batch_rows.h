#ifndef REDEZE_ENV_BATCH_ROWS_H
#define REDEZE_ENV_BATCH_ROWS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "judge/frame_record.h"

class Cenv_car;
class Cenv_fleet;

// Where one receive of a vector environment writes its rows: raw buffers,
// one row per car received, owned by the caller (the binding's numpy
// arrays). Writing a row touches only these buffers, so different rows may
// be written from different threads at once, and nothing here needs the
// interpreter.

// An info column of the frame record: its buffer and how a record gives a row.
struct batch_column
{
    char* data = nullptr;
    void (*write)(char* data, std::size_t row, const frame_record& record) = nullptr;
};

// An info column fixed per episode: its buffer, and the values per car
// (item_size bytes each, car i's at per_car + i * item_size) copied into it.
struct batch_episode_column
{
    char* data = nullptr;
    const char* per_car = nullptr;
    std::size_t item_size = 0;
};

struct batch_rows
{
    float* observations = nullptr;  // (rows, 5): the four readings, mm, and the speed, mm/s
    double* rewards = nullptr;
    bool* terminated = nullptr;
    bool* truncated = nullptr;
    std::int32_t* env_ids = nullptr;  // the car of each row
    std::vector<batch_column> columns;
    std::vector<batch_episode_column> episode_columns;
    std::uint32_t* track_seeds = nullptr;  // each row's generated track's seed; null for none
};

// A frame_record field's type, as its info column holds it.
template <auto field>
using frame_field_type =
    std::remove_cv_t<std::remove_reference_t<decltype(std::declval<frame_record>().*field)>>;

// batch_column::write for the frame_record field (a pointer to member).
template <auto field>
void write_frame_field(char* data, std::size_t row, const frame_record& record)
{
    reinterpret_cast<frame_field_type<field>*>(data)[row] = record.*field;
}

// batch_column::write for the direction the car faces (sim/heading.h), a
// double worked out from the record's heading.
void write_direction(char* data, std::size_t row, const frame_record& record);

// Row `row` from car `car_id`, which is not in flight.
void fill_batch_row(const batch_rows& rows, std::size_t row, const Cenv_car& car, std::size_t car_id);
// Row k from car ids[k] for every k, none of them in flight.
void fill_batch(const batch_rows& rows, const Cenv_fleet& fleet, const std::vector<std::size_t>& ids);

#endif
