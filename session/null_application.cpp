#include "session/null_application.h"

#include "app/Capp.h"

Capp_options null_application_options(const std::string& archive)
{
    Capp_options options;
    options.driver_type = irr::video::EDT_NULL;
    options.archive = archive.c_str();
    options.logging_level = irr::ELL_WARNING;
    return options;
}

void stop_engine_clock(Capp& app)
{
    irr::ITimer* timer = app.device->getTimer();
    timer->stop();
    timer->setTime(0);
}
