#include "env/batch_rows.h"

#include <cstring>

#include "env/Cenv_car.h"
#include "env/Cenv_fleet.h"
#include "sim/heading.h"

void write_direction(char* data, std::size_t row, const frame_record& record)
{
    reinterpret_cast<double*>(data)[row] = direction_degrees(record.heading_degrees);
}

void fill_batch_row(const batch_rows& rows, std::size_t row, const Cenv_car& car, std::size_t car_id)
{
    car.observation(rows.observations + 5 * row);
    rows.rewards[row] = car.reward();
    rows.terminated[row] = car.terminated();
    rows.truncated[row] = car.truncated();
    rows.env_ids[row] = static_cast<std::int32_t>(car_id);
    const frame_record& record = car.session.state();
    for (const batch_column& c : rows.columns)
        c.write(c.data, row, record);
    for (const batch_episode_column& c : rows.episode_columns)
        std::memcpy(c.data + row * c.item_size, c.per_car + car_id * c.item_size, c.item_size);
    if (rows.track_seeds)
        rows.track_seeds[row] = car.episode_tracks() ? car.episode_tracks()->track_seed() : 0;
}

void fill_batch(const batch_rows& rows, const Cenv_fleet& fleet, const std::vector<std::size_t>& ids)
{
    for (std::size_t row = 0; row < ids.size(); ++row)
        fill_batch_row(rows, row, fleet.car(ids[row]), ids[row]);
}
