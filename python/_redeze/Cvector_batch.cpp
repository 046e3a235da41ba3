#include "python/_redeze/Cvector_batch.h"

#include <algorithm>
#include <string>
#include <utility>

namespace py = pybind11;
using irr::u32;

namespace
{
// Python holds the array besides the batch.
bool held_by_python(const py::array& a)
{
    return Py_REFCNT(a.ptr()) > 1;
}
}  // namespace

Cvector_batch::Cvector_batch(std::size_t rows, bool copy)
    : row_count(rows),
      copies(copy),
      observations(make_slot(py::dtype::of<float>(), {static_cast<py::ssize_t>(rows), py::ssize_t(5)})),
      rewards(make_slot(py::dtype::of<double>(), {static_cast<py::ssize_t>(rows)})),
      terminated(make_slot(py::dtype::of<bool>(), {static_cast<py::ssize_t>(rows)})),
      truncated(make_slot(py::dtype::of<bool>(), {static_cast<py::ssize_t>(rows)})),
      env_ids(make_slot(py::dtype::of<std::int32_t>(), {static_cast<py::ssize_t>(rows)})),
      mask(static_cast<py::ssize_t>(rows))
{
    std::fill(mask.mutable_data(), mask.mutable_data() + rows, true);
    mask.attr("setflags")(py::arg("write") = false);
    add_column<&frame_record::time_ms>("time_ms");
    add_column<&frame_record::x>("x_mm");
    add_column<&frame_record::z>("z_mm");
    add_column<&frame_record::heading_degrees>("heading_deg");
    columns.push_back(column{py::str("direction_deg"), py::str("_direction_deg"),
                             make_slot(py::dtype::of<double>(), {static_cast<py::ssize_t>(rows)}),
                             &write_direction, py::array(), 0});
    add_column<&frame_record::speed>("speed_mm_s");
    add_column<&frame_record::progress_mm>("progress_mm");
    add_column<&frame_record::lateral_mm>("lateral_mm");
    add_column<&frame_record::distance_mm>("distance_mm");
    add_column<&frame_record::lap_progress_mm>("lap_progress_mm");
    add_column<&frame_record::lap_elapsed_ms>("lap_elapsed_ms");
    add_column<&frame_record::laps>("laps");
    add_column<&frame_record::last_lap_s>("last_lap_s");
    add_column<&frame_record::last_lap_valid>("last_lap_valid");
    add_column<&frame_record::best_lap_s>("best_lap_s");
    add_column<&frame_record::contact>("contact");
    add_column<&frame_record::contacts>("contacts");
    prepare();
}

Cvector_batch::slot Cvector_batch::make_slot(const py::dtype& dtype, std::vector<py::ssize_t> shape) const
{
    slot s;
    s.dtype = dtype;
    s.shape = std::move(shape);
    for (int i = 0; i < (copies ? 2 : 1); ++i)
        s.buffers[i] = py::array(s.dtype, s.shape);
    return s;
}

template <auto field>
void Cvector_batch::add_column(const char* key)
{
    columns.push_back(
        column{py::str(key), py::str(std::string("_") + key),
               make_slot(py::dtype::of<frame_field_type<field>>(), {static_cast<py::ssize_t>(row_count)}),
               &write_frame_field<field>, py::array(), 0});
}

void Cvector_batch::prepare(slot& s) const
{
    py::array& buffer = s.buffers[turn];
    if (copies && held_by_python(buffer))
        buffer = py::array(s.dtype, s.shape);
    // The pointer is taken here, with the GIL: the fills write through it without.
    s.data = static_cast<char*>(buffer.mutable_data());
}

void Cvector_batch::prepare()
{
    if (copies)
        turn = 1 - turn;
    for (slot* s : {&observations, &rewards, &terminated, &truncated, &env_ids})
        prepare(*s);
    for (column& c : columns)
        prepare(c.values);
    for (column& c : episode_columns)
        prepare(c.values);
    if (has_track_seeds)
        prepare(track_seeds);
    point_buffers();
}

void Cvector_batch::point_buffers()
{
    buffers.observations = reinterpret_cast<float*>(observations.data);
    buffers.rewards = reinterpret_cast<double*>(rewards.data);
    buffers.terminated = reinterpret_cast<bool*>(terminated.data);
    buffers.truncated = reinterpret_cast<bool*>(truncated.data);
    buffers.env_ids = reinterpret_cast<std::int32_t*>(env_ids.data);
    buffers.columns.clear();
    for (const column& c : columns)
        buffers.columns.push_back(batch_column{c.values.data, c.write});
    buffers.episode_columns.clear();
    for (const column& c : episode_columns)
        buffers.episode_columns.push_back(
            batch_episode_column{c.values.data, static_cast<const char*>(c.per_car.data()), c.item_size});
    buffers.track_seeds = has_track_seeds ? reinterpret_cast<std::uint32_t*>(track_seeds.data) : nullptr;
}

void Cvector_batch::add_track_seeds()
{
    track_seeds = make_slot(py::dtype::of<std::uint32_t>(), {static_cast<py::ssize_t>(row_count)});
    prepare(track_seeds);
    has_track_seeds = true;
    point_buffers();
}

void Cvector_batch::set_episode_keys(const py::dict& keys, std::size_t cars)
{
    std::vector<column> made;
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
        made.push_back(column{key, py::str("_" + name),
                              make_slot(per_car.dtype(), {static_cast<py::ssize_t>(row_count)}), nullptr,
                              per_car, static_cast<std::size_t>(per_car.itemsize())});
    }
    episode_columns = std::move(made);
}

py::dict Cvector_batch::infos() const
{
    py::dict d;
    for (const column& c : columns)
    {
        d[c.key] = c.values.buffers[turn];
        d[c.mask] = mask;
    }
    d[env_id_key] = env_ids.buffers[turn];
    d[env_id_mask] = mask;
    for (const column& c : episode_columns)
    {
        d[c.key] = c.values.buffers[turn];
        d[c.mask] = mask;
    }
    if (has_track_seeds)
    {
        d[track_seed_key] = track_seeds.buffers[turn];
        d[track_seed_mask] = mask;
    }
    return d;
}

py::tuple Cvector_batch::step_result() const
{
    return py::make_tuple(observations.buffers[turn], rewards.buffers[turn], terminated.buffers[turn],
                          truncated.buffers[turn], infos());
}

py::tuple Cvector_batch::reset_result() const
{
    return py::make_tuple(observations.buffers[turn], infos());
}
