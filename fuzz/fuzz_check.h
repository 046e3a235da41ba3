#ifndef REDEZE_FUZZ_FUZZ_CHECK_H
#define REDEZE_FUZZ_FUZZ_CHECK_H

#include <cstdlib>

// A promise of the code under test that the input broke: abort, so that the
// fuzzer keeps the input as a crash.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

#endif
