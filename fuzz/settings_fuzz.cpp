// Arbitrary bytes as the settings file: loading must never crash, hang or
// read out of bounds, whatever the file holds.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

#include <irrlicht.h>

#include "fuzz/fuzz_engine.h"
#include "input/Csettings.h"

namespace
{
const std::string& file_name()
{
    static const std::string name = "/tmp/redeze-settings-fuzz-" + std::to_string(getpid()) + ".xml";
    return name;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The store echoes every setting; keep the fuzzer's output readable.
    std::cout.setstate(std::ios::failbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(file_name().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Csettings settings(fuzz_engine(), irr::core::stringw(file_name().c_str()));
    if (settings.load())
    {
        settings.get_int(L"joystick:device");
        settings.get_int(L"joystick:direction");
        settings.get_int(L"joystick:throttle");
    }
    return 0;
}
