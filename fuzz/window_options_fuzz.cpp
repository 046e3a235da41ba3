// The windowed program's command line: the input split at NUL bytes into
// arguments. Any arguments are either taken or refused with one line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/window_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words(1, "redeze");
    std::string word;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            words.push_back(word);
            word.clear();
        }
        else
            word += static_cast<char>(data[i]);
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());

    window_options options;
    std::string error;
    const window_parse result =
        parse_window_arguments(static_cast<int>(argv.size()), argv.data(), options, error);
    if (result == window_parse::error && (error.empty() || error.find('\n') != std::string::npos))
        std::abort();
    if (result == window_parse::run)
    {
        if (options.step_ms > window_max_step_ms || (!options.trace.empty() && options.step_ms == 0))
            std::abort();
        if (!options.track.empty() && !options.archive.empty())
            std::abort();
    }
    return 0;
}
