#include "python/Cvector_batch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "python/Cgym_car.h"
#include "python/Cgym_fleet.h"

namespace py = pybind11;
using irr::u32;

namespace
{
// The array itself, or a new array holding a copy of its values.
py::array maybe_copied(const py::array& a, bool copy)
{
    if (!copy)
        return a;
    std::vector<py::ssize_t> shape(a.shape(), a.shape() + a.ndim());
    // Given data and no base, numpy copies the data into an array of its own.
    return py::array(a.dtype(), shape, a.data());
}
}  // namespace

Cvector_batch::Cvector_batch(std::size_t rows)
    : row_count(rows),
      observations({static_cast<py::ssize_t>(rows), py::ssize_t(5)}),
      rewards(static_cast<py::ssize_t>(rows)),
      terminated(static_cast<py::ssize_t>(rows)),
      truncated(static_cast<py::ssize_t>(rows)),
      env_ids(static_cast<py::ssize_t>(rows)),
      mask(static_cast<py::ssize_t>(rows)),
      observation_data(observations.mutable_data()),
      reward_data(rewards.mutable_data()),
      terminated_data(terminated.mutable_data()),
      truncated_data(truncated.mutable_data()),
      env_id_data(env_ids.mutable_data())
{
    std::fill(mask.mutable_data(), mask.mutable_data() + rows, true);
    mask.attr("setflags")(py::arg("write") = false);
    using state = const frame_record&;
    add_column<u32>("time_ms", [](state s) { return s.time_ms; });
    add_column<float>("x_mm", [](state s) { return s.x; });
    add_column<float>("z_mm", [](state s) { return s.z; });
    add_column<float>("heading_deg", [](state s) { return s.heading_degrees; });
    add_column<float>("speed_mm_s", [](state s) { return s.speed; });
    add_column<double>("progress_mm", [](state s) { return s.progress_mm; });
    add_column<double>("lateral_mm", [](state s) { return s.lateral_mm; });
    add_column<double>("distance_mm", [](state s) { return s.distance_mm; });
    add_column<double>("lap_progress_mm", [](state s) { return s.lap_progress_mm; });
    add_column<u32>("lap_elapsed_ms", [](state s) { return s.lap_elapsed_ms; });
    add_column<u32>("laps", [](state s) { return s.laps; });
    add_column<float>("last_lap_s", [](state s) { return s.last_lap_s; });
    add_column<bool>("last_lap_valid", [](state s) { return s.last_lap_valid; });
    add_column<float>("best_lap_s", [](state s) { return s.best_lap_s; });
    add_column<bool>("contact", [](state s) { return s.contact; });
    add_column<u32>("contacts", [](state s) { return s.contacts; });
}

template <typename T, typename Read>
void Cvector_batch::add_column(const char* key, Read read)
{
    py::array_t<T> values(static_cast<py::ssize_t>(row_count));
    // The pointer is taken here, with the GIL: fill() writes through it without.
    T* const data = values.mutable_data();
    columns.push_back(column{py::str(key), py::str(std::string("_") + key), values,
                             [data, read](std::size_t row, const frame_record& s)
                             {
                                 data[row] = read(s);
                             }});
}

void Cvector_batch::fill(const Cgym_fleet& fleet, const std::vector<std::size_t>& ids)
{
    for (std::size_t row = 0; row < ids.size(); ++row)
        fill_row(row, fleet.car(ids[row]), ids[row]);
}

void Cvector_batch::fill_row(std::size_t row, const Cgym_car& car, std::size_t car_id)
{
    car.observation(observation_data + 5 * row);
    reward_data[row] = car.reward();
    terminated_data[row] = car.terminated();
    truncated_data[row] = car.truncated();
    env_id_data[row] = static_cast<std::int32_t>(car_id);
    const frame_record& s = car.session().state();
    for (const column& c : columns)
        c.write(row, s);
    for (const episode_column& c : episode_columns)
        std::memcpy(c.row_data + row * c.item_size, c.car_data + car_id * c.item_size, c.item_size);
}

void Cvector_batch::set_episode_keys(const py::dict& keys, std::size_t cars)
{
    std::vector<episode_column> made;
    for (const auto& item : keys)
    {
        if (!py::isinstance<py::str>(item.first))
            throw py::value_error("an info key must be a str, not " + std::string(py::repr(item.first)));
        const py::str key = py::reinterpret_borrow<py::str>(item.first);
        const std::string name = key;
        if (key.equal(env_id_key) ||
            std::any_of(columns.begin(), columns.end(), [&](const column& c) { return key.equal(c.key); }))
            throw py::value_error("info key '" + name +
                                  "' is a step's own key; give the episode's keys other names");
        const py::array per_car =
            py::module_::import("numpy").attr("array")(item.second, py::arg("order") = "C");
        if (per_car.ndim() != 1 || static_cast<std::size_t>(per_car.shape(0)) != cars ||
            per_car.dtype().kind() == 'O')
            throw py::value_error("info key '" + name + "' needs one value per car (" + std::to_string(cars) +
                                  "), numbers or fixed-size strings");
        py::array values(per_car.dtype(), std::vector<py::ssize_t>{static_cast<py::ssize_t>(row_count)});
        made.push_back(episode_column{
            key, py::str("_" + name), values, per_car, static_cast<char*>(values.mutable_data()),
            static_cast<const char*>(per_car.data()), static_cast<std::size_t>(per_car.itemsize())});
    }
    episode_columns = std::move(made);
}

py::dict Cvector_batch::infos(bool copy) const
{
    py::dict d;
    for (const column& c : columns)
    {
        d[c.key] = maybe_copied(c.values, copy);
        d[c.mask] = mask;
    }
    d[env_id_key] = maybe_copied(env_ids, copy);
    d[env_id_mask] = mask;
    for (const episode_column& c : episode_columns)
    {
        d[c.key] = maybe_copied(c.values, copy);
        d[c.mask] = mask;
    }
    return d;
}

py::tuple Cvector_batch::step_result(bool copy) const
{
    return py::make_tuple(maybe_copied(observations, copy), maybe_copied(rewards, copy),
                          maybe_copied(terminated, copy), maybe_copied(truncated, copy), infos(copy));
}

py::tuple Cvector_batch::reset_result(bool copy) const
{
    return py::make_tuple(maybe_copied(observations, copy), infos(copy));
}
