#include "window/Crace_window.h"

#include "app/Capp.h"
#include "server/remote_run.h"
#include "sim/Con_board_camera_animator.h"
#include "window/fixed_step_loop.h"
#include "window/race_panel_text.h"

using namespace irr;

namespace
{
// The panel's rows, window pixels: right of the track, under the gauges.
const s32 panel_left = 1480, panel_right = 1790, panel_top = 170, panel_row = 34;
}  // namespace

const video::SColor Crace_window::car_colours[max_race_cars] = {
    video::SColor(255, 0, 0, 0),      video::SColor(255, 208, 32, 32),  video::SColor(255, 32, 80, 224),
    video::SColor(255, 32, 160, 64),  video::SColor(255, 240, 128, 32), video::SColor(255, 144, 48, 192),
    video::SColor(255, 32, 176, 192), video::SColor(255, 224, 208, 32)};

Crace_window::Crace_window(race_options options, bool autostart)
    : race(std::move(options)), drive_at_start(autostart)
{
}

Crace_window::~Crace_window()
{
    // The window's scene holds pointers into this object's lists.
    if (race.cars() > 0 && race.car(0).app())
    {
        Capp& app = *race.car(0).app();
        app.viewed_obstacles = nullptr;
        for (scene::ISceneNode*& node : app.viewed_lidars)
            node = nullptr;
        app.device->setEventReceiver(nullptr);
    }
}

bool Crace_window::start()
{
    if (!race.start())
    {
        failure = race.error();
        return false;
    }
    Capp& app = *race.car(0).app();
    for (std::size_t i = 1; i < race.cars(); ++i)
        models.emplace_back(new Crace_car_model(app, race.car(i), car_colours[i]));
    for (std::size_t i = 0; i < race.cars(); ++i)
    {
        const s32 top = panel_top + panel_row * static_cast<s32>(i);
        gui::IGUIStaticText* row =
            app.guienv->addStaticText(L"", core::recti(panel_left, top, panel_right, top + panel_row), false,
                                      false, nullptr, -1, false);
        if (app.font_small)
            row->setOverrideFont(app.font_small);
        rows.push_back(row);
    }
    // Each session switched its autopilot on at time 0, as F3 does; without
    // autostart they wait for the user's F3.
    if (!drive_at_start)
        for (std::size_t i = 0; i < race.cars(); ++i)
            race.car(i).set_autopilot_active(false);
    app.device->setEventReceiver(this);
    view(0);
    return true;
}

void Crace_window::serve(Cremote_server* remote_server, std::vector<unsigned> remote_cars)
{
    server = remote_server;
    remote = std::move(remote_cars);
}

bool Crace_window::run()
{
    std::vector<const frame_record*> states;
    std::vector<irr::u32> seeds;
    for (unsigned car : remote)
    {
        states.push_back(&race.state(car - 1));
        seeds.push_back(race.car(car - 1).options().seed);
    }
    if (server)
        server->restart(0, seeds);
    std::string client_fault;
    std::vector<Crace::commands> commands(race.cars());
    std::vector<Cremote_server::command_pair> answers;
    const auto step = [&]
    {
        if (!server)
            return race.step();
        for (std::size_t i = 0; i < remote.size(); ++i)
        {
            server->set_autopilot_on(i, race.car(remote[i] - 1).car().autopilot_active);
            server->set_car_contact(i, race.in_car_contact(remote[i] - 1));
        }
        switch (server->exchange(states, race.state(0).frames + 1, answers))
        {
        case Cremote_server::outcome::commands:
            for (std::size_t i = 0; i < remote.size(); ++i)
            {
                commands[remote[i] - 1] = Crace::commands{answers[i].steering, answers[i].throttle};
                race.car(remote[i] - 1).set_command_age(server->age_frames(i), server->age_ms(i));
            }
            return race.step(commands);
        case Cremote_server::outcome::stopped:
            race.car(0).app()->device->closeDevice();
            return true;
        default:
            client_fault = server->error();
            return false;
        }
    };
    const bool stepped = run_fixed_steps(
        race.car(0).app()->device, race.car(0).options().frame_ms, step,
        [this] { return race.state(0).frames > 0; }, [this] { draw(); });
    const bool written = race.finish();
    if (server)
    {
        const run_end end = !client_fault.empty()  ? run_end::client
                            : !stepped || !written ? run_end::error
                                                   : run_end::completed;
        const std::string reason = !client_fault.empty()   ? client_fault
                                   : end == run_end::error ? race.error()
                                                           : std::string("the window was closed");
        std::vector<std::string> ends;
        for (unsigned car : remote)
        {
            unsigned valid = 0;
            for (const Crace_judge::lap& lap : race.result(car - 1).laps)
                valid += lap.valid ? 1 : 0;
            ends.push_back(remote_end_json(end, reason, car, race.state(car - 1), valid, false));
        }
        server->end(states, race.state(0).frames + 1, ends);
    }
    if (!client_fault.empty())
    {
        failure = client_fault;
        return false;
    }
    if (!stepped || !written)
    {
        failure = race.error();
        return false;
    }
    return true;
}

void Crace_window::draw()
{
    for (const std::unique_ptr<Crace_car_model>& model : models)
        model->follow();
    // The viewed car's lidar views see every other car where it is now, as
    // its lidars do (ghost cars are seen by none).
    viewed_bodies.clear();
    if (race.cars_meet())
        for (std::size_t i = 0; i < race.cars(); ++i)
            if (i != viewed)
                viewed_bodies.push_back(race.car(i).body());
    show_standings();
    race.car(0).draw_frame();
}

void Crace_window::show_standings()
{
    const std::vector<std::size_t> order = race.standings().order();
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        const std::size_t car = order[position];
        const Crace::car_result result = race.result(car);
        const f32 last = result.laps.empty() ? 0.f : result.laps.back().time_s;
        const core::stringw text = race_panel_row(position + 1, static_cast<unsigned>(car + 1),
                                                  static_cast<u32>(result.laps.size()), last, car == viewed);
        gui::IGUIStaticText* row = rows[position];
        if (text != row->getText())
            row->setText(text.c_str());
        row->setOverrideColor(car_colours[car]);
    }
}

void Crace_window::view(std::size_t car)
{
    viewed = car;
    Capp& app = *race.car(0).app();
    app.camera_animator->followed_node = car == 0 ? app.body_node : models[car - 1]->body();
    for (int i = 0; i < 4; ++i)
        app.viewed_lidars[i] = car == 0 ? nullptr : models[car - 1]->lidars()[i];
    app.viewed_obstacles = race.cars_meet() ? &viewed_bodies : nullptr;
}

bool Crace_window::OnEvent(const SEvent& event)
{
    Capp& app = *race.car(0).app();
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown)
    {
        // Every pressed event acts, key repeats included, as in one car's window.
        switch (event.KeyInput.Key)
        {
        case KEY_F2:
            race.reset_race();
            return false;
        case KEY_F3:
            for (std::size_t i = 0; i < race.cars(); ++i)
                race.car(i).start_autopilot();
            return false;
        case KEY_F4:
            for (std::size_t i = 0; i < race.cars(); ++i)
                race.car(i).stop_autopilot();
            return false;
        case KEY_F6:
            view((viewed + 1) % race.cars());
            return false;
        default:
            break;
        }
    }
    return app.OnEvent(event);
}
