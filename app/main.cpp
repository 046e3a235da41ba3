#include <iostream>

#include "app/Capp.h"
#include "app/stop_request.h"
#include "sim/Cbasic_autopilot.h"

int main()
{
    install_stop_handlers();
    Capp app;
    // Never destroyed: the application borrows it until the process ends,
    // shut-down included.
    static Cbasic_autopilot* const basic_autopilot = new Cbasic_autopilot();
    if (!app.init())
    {
        std::cout << "Init failed!\n" << std::endl;
        return 1;
    }
    app.set_autopilot(basic_autopilot);
    app.run();
    return 0;
}
