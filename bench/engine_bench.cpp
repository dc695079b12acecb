// Engine benchmarks. Run from the build folder: ./bench/orvane_bench
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/leg.h"

namespace {

using orvane::GeoPosition;

// One leg of a North Atlantic track: the leg set-up and one sampled point on it.
void BM_LegAndDestination(benchmark::State& state) {
    const GeoPosition from{51.47 * M_PI / 180.0, -0.46 * M_PI / 180.0};
    const GeoPosition to{55.0 * M_PI / 180.0, -30.0 * M_PI / 180.0};
    float distance = 0.0f;
    for (auto _ : state) {
        float length, course;
        orvane::ComputeLeg(from, to, &length, &course);
        distance = std::fmod(distance + 69450.008f, length);
        benchmark::DoNotOptimize(orvane::DestinationPoint(from, distance, course));
    }
}
BENCHMARK(BM_LegAndDestination);

}  // namespace

BENCHMARK_MAIN();
