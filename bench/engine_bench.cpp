// Engine benchmarks on real data: one route point (FDE then GPS) and one whole prediction.
// Run from the repository root so that ../shared/testdata is found:
//   ./build/bench/orvane_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/adsb_check.h"
#include "core/availability_map.h"
#include "core/flight_data.h"
#include "core/interference_area.h"
#include "core/parallel.h"
#include "core/planning.h"
#include "core/prediction.h"
#include "files/almanac_file.h"
#include "formats/coastlines.h"
#include "files/route_file.h"
#include "files/outage_text.h"
#include "geometry/almanac_engine.h"
#include "geometry/leg.h"
#include "geometry/map_projection.h"
#include "geometry/receiver.h"
#include "integrity/availability.h"
#include "integrity/gps.h"

namespace {

using namespace orvane;

const std::filesystem::path kTestData =
    std::filesystem::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "testdata";

bool LoadRealAlmanac(benchmark::State& state) {
    if (LoadAlmanac(kTestData / "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt") !=
        1) {
        state.SkipWithError("cannot load the week 384 almanac from ../shared/testdata");
        return false;
    }
    return true;
}

// The week-384 almanac and the North Atlantic track G route into the flight data.
bool LoadTrackG(benchmark::State& state) {
    if (!LoadRealAlmanac(state))
        return false;
    const RouteReadResult route =
        ReadRouteFile(kTestData / "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt");
    if (!route.ok) {
        state.SkipWithError("cannot read the North Atlantic route from ../shared/testdata");
        return false;
    }
    ApplyRoute(route);
    g_gpsWeek = 384;
    return true;
}

// One leg set-up and one sampled point on it.
void BM_LegAndDestination(benchmark::State& state) {
    const GeoPosition from{51.47 * M_PI / 180.0, -0.46 * M_PI / 180.0};
    const GeoPosition to{55.0 * M_PI / 180.0, -30.0 * M_PI / 180.0};
    float distance = 0.0f;
    for (auto _ : state) {
        float length, course;
        ComputeLeg(from, to, &length, &course);
        distance = std::fmod(distance + 69450.008f, length);
        benchmark::DoNotOptimize(DestinationPoint(from, distance, course));
    }
}
BENCHMARK(BM_LegAndDestination);

// One route point: FdeAvailableAt then GpsAvailable, 31 healthy satellites.
void BM_Point(benchmark::State& state) {
    if (!LoadRealAlmanac(state))
        return;
    auto engine = std::make_unique<EngineState>();
    SetEngineWeek(*engine, 384);
    LoadHealthyEntries(*engine, g_almanac);
    CalendarDate date{8, 17, 2026};
    TimeOfDay time{12, 0, 0};
    int64_t i = 0;
    for (auto _ : state) {
        // Move along a North Atlantic track and through time, as a pass does.
        const GeoPosition p{(50.0 + double(i % 40) * 0.1) * M_PI / 180.0,
                            (-10.0 - double(i % 400) * 0.1) * M_PI / 180.0};
        time.second = static_cast<uint8_t>(i % 60);
        time.minute = static_cast<uint8_t>((i / 60) % 60);
        benchmark::DoNotOptimize(FdeAvailableAt(*engine, p, 7315.0f, date, time, 3));
        benchmark::DoNotOptimize(GpsAvailable(*engine));
        ++i;
    }
    state.counters["points/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Point);

// Counts the points of a run.
class PointCounter : public PointObserver {
public:
    void OnPoint(const PointSample&) override { ++points; }
    int64_t points = 0;
};

// The whole prediction: 11 passes at 350..550 kt on a North Atlantic track of about 2,700 NM.
void BM_Prediction(benchmark::State& state) {
    if (!LoadTrackG(state))
        return;
    g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
    g_flight.groundSpeedKt = 450.0f;
    g_flight.maxAllowedOutageMin = 30.0f;
    auto run = std::make_unique<PredictionRun>();
    PointCounter counter;
    RunPrediction(*run, nullptr, &counter);
    const int64_t pointsPerRun = counter.points;
    for (auto _ : state) {
        RunPrediction(*run);
    }
    state.counters["points/run"] = double(pointsPerRun);
    state.counters["points/s"] =
        benchmark::Counter(double(pointsPerRun * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Prediction)->Unit(benchmark::kMillisecond);

// A 24-hour departure window at 5-minute steps (288 departures x 11 passes) on the same route,
// on one worker (Arg 1) and on every core (Arg 0).
void BM_DayWindowScan(benchmark::State& state) {
    if (!LoadTrackG(state))
        return;
    g_flight.groundSpeedKt = 450.0f;
    g_flight.maxAllowedOutageMin = 30.0f;
    const PredictionInputs inputs = InputsFromFlightData();
    const DepartureWindow day{DateTime(2026, 8, 17, 0, 0, 0), DateTime(2026, 8, 17, 23, 55, 0),
                              300};
    const int32_t workers = WorkerCount(int32_t(state.range(0)));
    auto engine = std::make_unique<EngineState>();
    PointCounter counter;
    int64_t points = 0;
    for (const DateTime& departure : WindowDepartures(day)) {
        PredictionInputs one = inputs;
        one.departure = departure;
        RunHooks hooks;
        hooks.observer = &counter;
        Predict(one, *engine, hooks);
    }
    points = counter.points;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanDepartureWindow(inputs, day, day.from, workers));
    }
    state.counters["workers"] = workers;
    state.counters["points/scan"] = double(points);
    state.counters["points/s"] =
        benchmark::Counter(double(points * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["points/s/core"] = benchmark::Counter(
        double(points * state.iterations()) / workers, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DayWindowScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Availability over the North Atlantic (20N-80N, 80W-0) at 1 degree: one epoch of its 4800
// cells (Arg: workers, 0 every core), and a day of epochs at 5 minutes (289 of them), the
// figure the map's speed is judged by.
void BM_MapEpochNat(benchmark::State& state) {
    if (!LoadRealAlmanac(state))
        return;
    g_gpsWeek = 384;
    const PredictionInputs inputs = InputsFromFlightData();
    MapGrid grid;
    MakeMapGrid(20.0, -80.0, 80.0, 0.0, 1.0, &grid);
    std::vector<MapCell> cells(size_t(grid.Cells()));
    const int32_t workers = WorkerCount(int32_t(state.range(0)));
    uint32_t minute = 0;
    for (auto _ : state) {
        CheckMapEpoch(inputs, grid, DateTime(2026, 8, 17, uint8_t(minute / 60 % 24),
                                             uint8_t(minute % 60), 0),
                      workers, cells.data());
        minute += 5;
    }
    state.counters["workers"] = workers;
    state.counters["cells/s"] = benchmark::Counter(double(grid.Cells() * state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapEpochNat)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapNatDay(benchmark::State& state) {
    if (!LoadRealAlmanac(state))
        return;
    g_gpsWeek = 384;
    const PredictionInputs inputs = InputsFromFlightData();
    MapGrid grid;
    MakeMapGrid(20.0, -80.0, 80.0, 0.0, 1.0, &grid);
    const std::vector<DateTime> times =
        PlaceTimes(DateTime(2026, 8, 17, 0, 0, 0), DateTime(2026, 8, 18, 0, 0, 0), 300);
    std::vector<MapCell> cells(size_t(grid.Cells()));
    for (auto _ : state) {
        MapSummary summary(grid, times);
        for (size_t e = 0; e < times.size(); ++e) {
            CheckMapEpoch(inputs, grid, times[e], 0, cells.data());
            summary.Add(int32_t(e), cells.data());
        }
        summary.Finish();
        benchmark::DoNotOptimize(summary.cells().data());
    }
    state.counters["checks"] = double(grid.Cells()) * double(times.size());
}
BENCHMARK(BM_MapNatDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Three interference areas in force all day over track G: a circle of 60 NM on the track, a
// polygon across it and a circle on a daily schedule, tested at FL350.
std::vector<InterferenceArea> DayOfAreas() {
    InterferenceArea circle;
    circle.id = circle.label = "circle";
    circle.centreLatDeg = 48.0;
    circle.centreLonDeg = -25.0;
    circle.radii = {RadiusAtAltitude{0.0, false, 60.0}};
    circle.start = DateTime(2026, 8, 16, 0, 0, 0);
    circle.end = DateTime(2026, 8, 19, 0, 0, 0);
    InterferenceArea polygon = circle;
    polygon.id = polygon.label = "polygon";
    polygon.shape = AreaShape::Polygon;
    polygon.radii.clear();
    polygon.vertices = {{47.0, -41.0}, {50.0, -41.0}, {50.0, -39.0}, {47.0, -39.0}};
    InterferenceArea daily = circle;
    daily.id = daily.label = "daily";
    daily.centreLonDeg = -12.0;
    daily.daily = {DailyPeriod{6 * 60, 18 * 60}};
    return {circle, polygon, daily};
}

// One pass's stays: the route flown at 450 kt against the three areas, every second.
void BM_CrossAreas(benchmark::State& state) {
    if (!LoadTrackG(state))
        return;
    const std::vector<InterferenceArea> areas = DayOfAreas();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CrossAreas(g_waypoints, g_waypointCount,
                                            DateTime(2026, 8, 17, 12, 0, 0), 450.0f, 35000.0,
                                            areas.data(), int32_t(areas.size())));
    }
}
BENCHMARK(BM_CrossAreas)->Unit(benchmark::kMicrosecond);

// The 24-hour window of BM_DayWindowScan with the three areas counted as outages.
void BM_DayWindowScanWithAreas(benchmark::State& state) {
    if (!LoadTrackG(state))
        return;
    g_flight.groundSpeedKt = 450.0f;
    g_flight.maxAllowedOutageMin = 30.0f;
    const std::vector<InterferenceArea> areas = DayOfAreas();
    PredictionInputs inputs = InputsFromFlightData();
    inputs.areas = areas.data();
    inputs.areaCount = int32_t(areas.size());
    inputs.interferenceCounts = true;
    const DepartureWindow day{DateTime(2026, 8, 17, 0, 0, 0), DateTime(2026, 8, 17, 23, 55, 0),
                              300};
    const int32_t workers = WorkerCount(int32_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanDepartureWindow(inputs, day, day.from, workers));
    }
    state.counters["workers"] = workers;
}
BENCHMARK(BM_DayWindowScanWithAreas)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A flight's full ADS-B check: 11 departures (+-5 min) x 15 tracks across +-7.5 NM x the band
// of 11 passes, with PRN 3 and 7 left out, on one worker (Arg 1) and on every core (Arg 0).
void BM_AdsbFullCheck(benchmark::State& state) {
    if (!LoadTrackG(state))
        return;
    g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
    g_flight.groundSpeedKt = 450.0f;
    PredictionInputs inputs = InputsFromFlightData();
    inputs.excludedPrns = (1u << 2) | (1u << 6);
    AdsbDeviations deviations;
    deviations.crossTrackNm = 7.5;
    deviations.timeSpreadMin = 5;
    const int32_t workers = WorkerCount(int32_t(state.range(0)));
    int64_t cases = 0;
    for (auto _ : state) {
        const AdsbCoverage coverage = PredictAdsbCovering(inputs, AdsbOptions(), deviations, workers);
        cases = int64_t(coverage.cases.size());
        benchmark::DoNotOptimize(coverage.go);
    }
    state.counters["workers"] = workers;
    state.counters["cases"] = double(cases);
}
BENCHMARK(BM_AdsbFullCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The route map reads the shorelines once per window; this is what opening it costs.
void BM_ReadCoastlines(benchmark::State& state) {
    size_t points = 0;
    for (auto _ : state) {
        const CoastlineRead read = ReadCoastlines(DefaultCoastlinePath());
        if (!read.ok) {
            state.SkipWithError(read.error.c_str());
            return;
        }
        points = 0;
        for (const auto& line : read.lines)
            points += line.size();
        benchmark::DoNotOptimize(read.lines.data());
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_ReadCoastlines)->Unit(benchmark::kMillisecond);

// Projecting every shoreline point, as each repaint of the map does.
void BM_ProjectCoastlines(benchmark::State& state) {
    const CoastlineRead read = ReadCoastlines(DefaultCoastlinePath());
    if (!read.ok) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    const MapCentre centre{52.0, -30.0};
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& line : read.lines)
            for (const ShorePoint& p : line)
                sum += ProjectAzimuthalEquidistant(centre, p.latDeg, p.lonDeg).x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ProjectCoastlines)->Unit(benchmark::kMillisecond);

// A megabyte of NANUs and NOTAMs, as a day's mail might hold, read and applied to a ledger.
void BM_ReadNotices(benchmark::State& state) {
    std::string text;
    for (int n = 1; text.size() < (1u << 20) - 4096; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "2026%03d", n % 999 + 1);
        const std::string prn = std::to_string(1 + n % 32);
        text += std::string("NOTICE ADVISORY TO NAVSTAR USERS (NANU) ") + number +
                "\nSUBJ: SVN70 (PRN" + prn +
                ") FORECAST OUTAGE JDAY 350/0900 - JDAY 350/2100\n1. NANU TYPE: FCSTDV\n"
                "NANU NUMBER: " +
                number +
                "\nNANU DTG: 121500Z DEC 2026\nREFERENCE NANU: N/A\n"
                "REF NANU DTG: N/A\nSVN: 70\nPRN: " +
                prn +
                "\nSTART JDAY: 350\nSTART TIME ZULU: "
                "0900\nSTART CALENDAR DATE: 16 DEC 2026\nSTOP JDAY: 350\nSTOP TIME ZULU: 2100\n"
                "STOP CALENDAR DATE: 16 DEC 2026\n2. CONDITION: GPS SATELLITE SVN70 (PRN" +
                prn +
                ") WILL BE UNUSABLE ON JDAY 350.\n3. POC: CIVILIAN - NAVCEN\n\n"
                "!GPS 12/" +
                std::to_string(n % 1000) + " GPS PRN " + prn + " OTS WEF 2612160600-2612161800\n";
    }
    for (auto _ : state) {
        OutageLedger ledger;
        benchmark::DoNotOptimize(ApplyOutageText(ledger, text));
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadNotices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
