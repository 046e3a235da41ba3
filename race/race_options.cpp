#include "race/race_options.h"

const char* car_contact_mode_name(car_contact_mode mode)
{
    switch (mode)
    {
    case car_contact_mode::solid:
        return "solid";
    case car_contact_mode::ghost:
        return "ghost";
    case car_contact_mode::stop:
        return "stop";
    }
    return "solid";
}

bool read_car_contact_mode(const std::string& text, car_contact_mode& mode)
{
    for (car_contact_mode m : {car_contact_mode::solid, car_contact_mode::ghost, car_contact_mode::stop})
        if (text == car_contact_mode_name(m))
        {
            mode = m;
            return true;
        }
    return false;
}

irr::u32 race_car_seed(irr::u32 seed, unsigned car)
{
    return seed + static_cast<irr::u32>(car - 1) * 2654435769u;
}

std::string race_car_file(const std::string& path, unsigned car)
{
    if (path.empty() || car <= 1)
        return path;
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::string mark = ".car" + std::to_string(car);
    if (dot == std::string::npos || dot <= name)
        return path + mark;
    return path.substr(0, dot) + mark + path.substr(dot);
}
