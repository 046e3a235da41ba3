#include <iostream>
#include <memory>

#include "app/Capp.h"
#include "sim/Cbasic_autopilot.h"

int main()
{
    Capp app;
    // Outlives the frame loop; the application only borrows it.
    std::unique_ptr<Cbasic_autopilot> basic_autopilot(new Cbasic_autopilot());
    if (!app.init())
    {
        std::cout << "Init failed!\n" << std::endl;
        return 1;
    }
    app.set_autopilot(basic_autopilot.get());
    app.run();
    return 0;
}
