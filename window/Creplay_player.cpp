#include "window/Creplay_player.h"

#include "text/decimal_text.h"

Creplay_player::Creplay_player(std::size_t frames, irr::u32 frame_ms)
    : count(frames > 0 ? frames : 1), period_ms(frame_ms > 0 ? frame_ms : 1)
{
}

void Creplay_player::advance(std::uint64_t real_us)
{
    if (is_paused)
        return;
    time_quarter_us += real_us * quarters;
    show_time();
}

void Creplay_player::show_time()
{
    const std::uint64_t frame_quarter_us = std::uint64_t(period_ms) * 4000;
    const std::uint64_t k = time_quarter_us / frame_quarter_us;
    if (k >= count - 1)
    {
        shown = count - 1;
        time_quarter_us = shown * frame_quarter_us;
        is_paused = true;
        return;
    }
    shown = static_cast<std::size_t>(k);
}

void Creplay_player::toggle_pause()
{
    if (is_paused && shown == count - 1)
        home();
    is_paused = !is_paused;
}

void Creplay_player::step(int frames)
{
    const long long k = static_cast<long long>(shown) + frames;
    jump(k < 0 ? 0 : static_cast<std::size_t>(k));
}

void Creplay_player::slower()
{
    if (quarters > 1)
        quarters /= 2;
}

void Creplay_player::faster()
{
    if (quarters < 32)
        quarters *= 2;
}

void Creplay_player::home()
{
    shown = 0;
    time_quarter_us = 0;
}

void Creplay_player::jump(std::size_t k)
{
    shown = k < count ? k : count - 1;
    time_quarter_us = std::uint64_t(shown) * period_ms * 4000;
    is_paused = true;
}

std::string Creplay_player::speed_text() const
{
    if (quarters < 4)
        return quarters == 1 ? "x1/4" : "x1/2";
    return "x" + std::to_string(quarters / 4);
}

std::string Creplay_player::status() const
{
    std::string seconds;
    append_fixed(seconds, static_cast<double>(shown) * period_ms / 1000.0, 3);
    return "frame " + std::to_string(shown) + " of " + std::to_string(count - 1) + ", " + seconds + " s, " +
           speed_text() + ", " + (is_paused ? "paused" : "playing");
}
