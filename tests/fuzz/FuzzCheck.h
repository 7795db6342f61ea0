#pragma once

#include <cstdlib>

namespace veltrune::fuzz {

// Stops the run where a property the harness states does not hold, so that the fuzzer keeps
// the input that broke it.
inline void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace veltrune::fuzz
