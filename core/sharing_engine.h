#pragma once
// A worker of many runs over one almanac: the runs' points fall on shared seconds (a scan's
// departures, a map's cells of one epoch), so each satellite position is formed once per
// worker and then reused bit for bit.

#include <memory>

#include "geometry/engine_state.h"

namespace orvane {

struct SharingEngine {
    EngineState engine;
    PositionMemoTable positions{};
};

inline std::unique_ptr<SharingEngine> MakeSharingEngine() {
    auto worker = std::make_unique<SharingEngine>();
    worker->engine.Positions = &worker->positions;
    return worker;
}

}  // namespace orvane
