#include "tests/support/null_engine.h"

irr::IrrlichtDevice* quiet_null_device(irr::ELOG_LEVEL log_level)
{
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_NULL;
    parameters.LoggingLevel = log_level;
    return irr::createDeviceEx(parameters);
}

Capp_options null_options()
{
    Capp_options options;
    options.driver_type = irr::video::EDT_NULL;
    options.logging_level = irr::ELL_NONE;
    return options;
}
