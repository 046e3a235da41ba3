#ifndef REDEZE_FUZZ_FUZZ_CHECK_H
#define REDEZE_FUZZ_FUZZ_CHECK_H

#include <chrono>
#include <cstdlib>

// A promise of the code under test that the input broke: abort, so that the
// fuzzer keeps the input as a crash.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A description within the size cap is accepted or refused within a second
// (design/track_description.h, options/vary_file.h): an input that takes
// longer, in the instrumented build too, is a finding. Started when the
// input is handed over, checked when its work is done.
class fuzz_deadline
{
public:
    fuzz_deadline() : start(std::chrono::steady_clock::now()) {}
    void check_met() const { check(std::chrono::steady_clock::now() - start <= std::chrono::seconds(1)); }

private:
    std::chrono::steady_clock::time_point start;
};

#endif
