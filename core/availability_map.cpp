/*
 * Checks receiver availability over a latitude/longitude grid, epoch by epoch, and condenses the
 * answers. MakeMapGrid or GridAroundRoute supplies the grid; CheckMapEpoch builds the run's
 * almanac table once and shares the rows out among workers, each with its own engine, and
 * CheckMapRow fills the cells. The cells then go either into an AvailabilityLayer, which keeps the
 * function's availability for the whole span, or through MapSummary, which must receive the epochs
 * in ascending order through Add, then Finish, before WorstCells can rank outages that were still
 * open at the end.
 */
#include "core/availability_map.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/parallel.h"
#include "core/sharing_engine.h"
#include "core/windowed_availability.h"
#include "geometry/almanac_engine.h"

namespace orvane {

std::string MakeMapGrid(double southDeg, double westDeg, double northDeg, double eastDeg,
                        double cellDeg, MapGrid* grid) {
    // The tests in this function are written as negated conditions so that a NaN, which fails a
    // comparison, is refused too. The output grid is written only when every test has passed.
    if (!(southDeg >= -90.0 && northDeg <= 90.0 && westDeg >= -180.0 && eastDeg <= 180.0))
        return "the region's edges must lie within -90..90 and -180..180 degrees";
    if (!(southDeg < northDeg))
        return "the region's south edge must lie below its north edge";
    if (!(westDeg < eastDeg))
        return "the region's west edge must lie west of its east edge (split a box across 180 "
               "degrees in two)";
    if (!(cellDeg >= 0.01 && cellDeg <= 10.0))
        return "the cell must be 0.01 to 10 degrees";
    // Whole cells only: a cell cut by the edge would be drawn at a centre outside the region.
    const double rows = (northDeg - southDeg) / cellDeg, cols = (eastDeg - westDeg) / cellDeg;
    // The tolerance is relative, so 1 degree over 0.1 passes despite rounding, while a box much
    // narrower than one cell is refused instead of rounding to no rows.
    if (std::fabs(rows - std::round(rows)) > 1e-9 * rows ||
        std::fabs(cols - std::round(cols)) > 1e-9 * cols)
        return "the cell must divide the region into whole cells";
    if (std::round(rows) * std::round(cols) > double(kMaxMapCells))
        return "the grid would hold more than " + std::to_string(kMaxMapCells) +
               " cells; choose a larger cell or a smaller region";
    *grid = MapGrid{southDeg,           westDeg,           northDeg, eastDeg, cellDeg,
                    int32_t(std::round(rows)), int32_t(std::round(cols))};
    return {};
}

MapGrid GridAroundRoute(const RouteWaypoint* waypoints, int32_t count, double marginDeg,
                        double cellDeg) {
    double south = 90.0, north = -90.0, west = 180.0, east = -180.0;
    bool acrossAntimeridian = false;
    for (int32_t i = 0; i < count; ++i) {
        const double lat = waypoints[i].latDeg, lon = waypoints[i].lonDeg;
        south = std::min(south, lat), north = std::max(north, lat);
        west = std::min(west, lon), east = std::max(east, lon);
        // A jump of more than 180 degrees between neighbours, such as 179 to -179, means the leg
        // takes the short way over the antimeridian. West and east would then enclose the wrong
        // side of the world, so the full circle is used.
        if (i > 0 && std::fabs(lon - double(waypoints[i - 1].lonDeg)) > 180.0)
            acrossAntimeridian = true;
    }
    // Edges move outward to multiples of the cell, counted from 0 degrees: with a 0.5 degree cell,
    // 49.3 goes down to 49.0 and 51.2 goes up to 51.5.
    auto down = [&](double v) { return std::floor(v / cellDeg) * cellDeg; };
    auto up = [&](double v) { return std::ceil(v / cellDeg) * cellDeg; };
    south = std::max(-90.0, down(south - marginDeg));
    north = std::min(90.0, up(north + marginDeg));
    west = acrossAntimeridian ? -180.0 : std::max(-180.0, down(west - marginDeg));
    east = acrossAntimeridian ? 180.0 : std::min(180.0, up(east + marginDeg));
    MapGrid grid;
    // Clamping at a pole or at 180 degrees can leave a part cell when the cell size does not
    // divide 90 or 180. MakeMapGrid refuses that box, and the caller gets a grid with no rows or
    // columns.
    if (count < 1 || !MakeMapGrid(south, west, north, east, cellDeg, &grid).empty())
        return MapGrid{};
    return grid;
}

namespace {

// One row of the grid at one time, each cell asked as CheckPlace asks its one point: the place
// as a route waypoint (float degrees), the run's table loaded, the windows holding then left
// out, FDE first and GPS on the geometry it leaves.
void CheckMapRow(const PredictionInputs& inputs, const AlmanacEntry (&table)[33],
                 const MapGrid& grid, int32_t row, const DateTime& at, EngineState& engine,
                 MapCell* cells) {
    // The engine belongs to the worker and is used for many rows, so its week and almanac entries
    // are set again for each row; what an earlier row left in them must not decide this one.
    SetEngineWeek(engine, inputs.gpsWeek);
    LoadHealthyEntries(engine, table);
    const CalendarDate date = DateOf(at);
    const TimeOfDay time = TimeOf(at);
    std::bitset<kMaxOutageWindows> applied;
    // A null list or a negative count becomes 0 windows, which selects the direct source below.
    // CheckMapEpoch has already dealt with a count above the limit.
    const int32_t outageCount =
        inputs.outages && inputs.outageCount <= kMaxOutageWindows ? std::max(inputs.outageCount, 0)
                                                                  : 0;
    EngineAvailability direct(engine, inputs.check);
    WindowedAvailability windowed(engine, table, inputs.outages, outageCount,
                                  DateTimeToSeconds(date, time), &applied, inputs.check);
    AvailabilitySource& answers =
        inputs.outages && outageCount > 0 ? static_cast<AvailabilitySource&>(windowed) : direct;
    // Narrowed to float because route waypoints hold float degrees; keeping the double here could
    // give a position slightly different from the same place checked as a waypoint.
    const float latDeg = static_cast<float>(grid.LatDeg(row));
    for (int32_t col = 0; col < grid.cols; ++col) {
        GeoPosition position;
        position.latRad = double(latDeg) / double(kDegreesPerRadianF);
        position.lonRad =
            double(static_cast<float>(grid.LonDeg(col))) / double(kDegreesPerRadianF);
        // FdeAt has to come first: Gps and Diagnostics take no position and answer for the one
        // just asked about.
        const int32_t fde = answers.FdeAt(position, inputs.altitudeM, date, time, inputs.receiver);
        const int32_t gps = answers.Gps();
        const PointDiagnostics d = answers.Diagnostics();
        MapCell& cell = cells[col];
        // For the ADS-B check the function counts as available only when GPS is available as well.
        cell.fde = fde != 0 && (inputs.check != PointCheck::Adsb || gps != 0) ? 1 : 0;
        cell.gps = gps != 0 ? 1 : 0;
        cell.satellitesUsed = static_cast<uint8_t>(std::clamp(d.satellitesUsed, 0, 255));
        cell.protectionLevelM = d.worstProtectionLevelM;
    }
}

}  // namespace

bool CheckMapEpoch(const PredictionInputs& inputs, const MapGrid& grid, const DateTime& at,
                   int32_t jobs, MapCell* cells, const std::atomic<bool>* cancel) {
    AlmanacEntry table[33];
    RunAlmanacTable(inputs, table);
    // Too many windows to apply: nothing is declared available, as a run tests nothing.
    if (inputs.outageCount > kMaxOutageWindows) {
        std::fill(cells, cells + grid.Cells(), MapCell{0, 0, 0, NAN});
        return true;
    }
    // Each row writes its own slice of cells, starting at row * cols, so the workers need no lock
    // and the result does not depend on which of them finishes first.
    ParallelFor<SharingEngine>(
        grid.rows, WorkerCount(jobs), MakeSharingEngine,
        [&](int64_t row, SharingEngine& worker) {
            CheckMapRow(inputs, table, grid, int32_t(row), at, worker.engine,
                        cells + row * grid.cols);
        },
        cancel, nullptr);
    return !(cancel && cancel->load());
}

bool ComputeAvailabilityLayer(const PredictionInputs& inputs, const MapGrid& grid,
                              const std::vector<DateTime>& times, int32_t jobs,
                              AvailabilityLayer* layer, const std::atomic<bool>* cancel,
                              std::atomic<int64_t>* done) {
    layer->grid = grid;
    layer->times = times;
    // Zero means not available, so after a cancel the epochs not reached read as outages; the
    // false return is what tells the two apart.
    layer->fde.assign(times.size() * size_t(grid.Cells()), 0);
    std::vector<MapCell> cells(size_t(grid.Cells()));
    for (size_t e = 0; e < times.size(); ++e) {
        if (!CheckMapEpoch(inputs, grid, times[e], jobs, cells.data(), cancel))
            return false;
        for (size_t i = 0; i < cells.size(); ++i)
            layer->fde[e * cells.size() + i] = cells[i].fde;
        if (done)
            done->fetch_add(1);
    }
    return true;
}

MapSummary::MapSummary(const MapGrid& grid, std::vector<DateTime> times)
    : m_grid(grid), m_times(std::move(times)), m_cells(size_t(grid.Cells())) {}

// Follows one cell through its epochs. With answers 1, 0, 0, 1 at five-minute steps, openFrom
// becomes 1 and epoch 3 closes the outage at 10 minutes. The epoch must index m_times, as no bound
// is checked here.
void MapSummary::Add(int32_t epoch, const MapCell* cells) {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        MapCellSummary& s = m_cells[i];
        const MapCell& c = cells[i];
        s.gpsAvailable += c.gps;
        s.fewestSatellites = std::min(s.fewestSatellites, int32_t(c.satellitesUsed));
        if (c.fde) {
            ++s.fdeAvailable;
            if (s.openFrom >= 0) {
                const int64_t length =
                    SecondsBetween(m_times[size_t(s.openFrom)], m_times[size_t(epoch)]);
                // The longer outage must be strictly longer, so the earliest of equals is kept.
                // The test on longestFrom lets a first outage in even when its length is 0.
                if (s.longestFrom < 0 || length > LongestOutageS(s)) {
                    s.longestFrom = s.openFrom;
                    s.longestTo = epoch;
                    s.longestToLast = false;
                }
                s.openFrom = -1;
            }
        } else if (s.openFrom < 0) {
            s.openFrom = epoch;
        }
    }
    m_epochs = std::max(m_epochs, epoch + 1);
}

void MapSummary::Finish() {
    const int32_t last = m_epochs - 1;
    for (MapCellSummary& s : m_cells) {
        if (s.openFrom < 0)
            continue;
        // An outage that began at the last epoch has length 0 here and is still recorded, as the
        // cell did lose the function. With no epoch added, no outage is open and m_times is not
        // indexed.
        const int64_t length = SecondsBetween(m_times[size_t(s.openFrom)], m_times[size_t(last)]);
        if (s.longestFrom < 0 || length > LongestOutageS(s)) {
            s.longestFrom = s.openFrom;
            s.longestTo = last;
            s.longestToLast = true;
        }
        s.openFrom = -1;
    }
}

int64_t MapSummary::LongestOutageS(const MapCellSummary& cell) const {
    if (cell.longestFrom < 0)
        return 0;
    return SecondsBetween(m_times[size_t(cell.longestFrom)], m_times[size_t(cell.longestTo)]);
}

std::vector<int64_t> MapSummary::WorstCells(size_t count) const {
    std::vector<int64_t> order(m_cells.size());
    std::iota(order.begin(), order.end(), int64_t(0));
    auto worse = [&](int64_t a, int64_t b) {
        const MapCellSummary& x = m_cells[size_t(a)];
        const MapCellSummary& y = m_cells[size_t(b)];
        const int64_t lx = LongestOutageS(x), ly = LongestOutageS(y);
        if (lx != ly)
            return lx > ly;
        if (x.fdeAvailable != y.fdeAvailable)
            return x.fdeAvailable < y.fdeAvailable;
        // The cell number settles ties, so the order is the same on each call although
        // partial_sort is not stable.
        return a < b;
    };
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + int64_t(count), order.end(), worse);
    order.resize(count);
    // Cells that never lost the function are not "worst".
    while (!order.empty() && m_cells[size_t(order.back())].fdeAvailable == m_epochs &&
           m_epochs > 0)
        order.pop_back();
    return order;
}

}  // namespace orvane
