#pragma once
// The fuzz targets' check: an invariant that does not hold is a finding (libFuzzer keeps the
// input that broke it).

#include <cstdlib>

namespace fuzz {

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace fuzz
