#pragma once
// Availability over a region: a latitude/longitude grid checked epoch by epoch, every cell as
// a place is checked (the run's almanac, exclusions, outage windows, receiver and altitude),
// and a summary of each cell over the span kept as the epochs go by.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "core/prediction.h"

namespace orvane {

/// A box of whole cells: rows from south to north, columns from west to east, each checked at
/// its centre. West < east (a box across 180 degrees is not drawn here).
struct MapGrid {
    double southDeg = 0.0, westDeg = 0.0, northDeg = 0.0, eastDeg = 0.0;
    double cellDeg = 1.0;
    int32_t rows = 0, cols = 0;

    double LatDeg(int32_t row) const { return southDeg + (double(row) + 0.5) * cellDeg; }
    double LonDeg(int32_t col) const { return westDeg + (double(col) + 0.5) * cellDeg; }
    int64_t Cells() const { return int64_t(rows) * int64_t(cols); }
};

constexpr int64_t kMaxMapCells = 4'000'000;  // 0.1 degree over the world would be 6.5 million

/// Forms the grid over a box: an empty string, or the reason it cannot be drawn (an edge out of
/// range, south not below north, west not below east, a cell outside 0.01 to 10 degrees or
/// that does not divide the box into whole cells, more than kMaxMapCells cells).
std::string MakeMapGrid(double southDeg, double westDeg, double northDeg, double eastDeg,
                        double cellDeg, MapGrid* grid);

/// The cells around a route: its box of whole cells with marginDeg on every side, kept inside
/// the world; a route across 180 degrees gets every longitude of its band of latitudes.
MapGrid GridAroundRoute(const RouteWaypoint* waypoints, int32_t count, double marginDeg,
                        double cellDeg);

/// What one cell gave at one epoch.
struct MapCell {
    uint8_t fde = 0;             // 1: the receiver's function (FDE, or FD) available
    uint8_t gps = 0;             // 1: GPS available
    uint8_t satellitesUsed = 0;  // in the measurement set
    float protectionLevelM = 0.0f;  // worst subset protection level; NaN when none was formed
};

/// Every cell of the grid at one time, row by row (south first, west first in a row), on
/// `jobs` workers (0: every core); the same whatever the number of workers, and each cell
/// what CheckPlace gives at its centre. cells holds grid.Cells() entries. False when cancelled
/// (the cells are then incomplete).
bool CheckMapEpoch(const PredictionInputs& inputs, const MapGrid& grid, const DateTime& at,
                   int32_t jobs, MapCell* cells, const std::atomic<bool>* cancel = nullptr);

/// A cell's summary over the span, kept as the epochs go by: how often the function was
/// available, and its longest outage (from the first epoch without it to the first with it
/// again, or to the last epoch).
struct MapCellSummary {
    int32_t fdeAvailable = 0, gpsAvailable = 0;  // epochs
    int32_t openFrom = -1;                       // epoch of the outage still open, -1: none
    int32_t longestFrom = -1, longestTo = -1;    // epochs; -1: never unavailable
    bool longestToLast = false;                  // still unavailable at the last epoch
    int32_t fewestSatellites = 99;               // at any epoch
};

/// The summaries of every cell over the epochs given to Add in order.
class MapSummary {
public:
    MapSummary(const MapGrid& grid, std::vector<DateTime> times);
    void Add(int32_t epoch, const MapCell* cells);
    /// Closes the outages still open at the last epoch; call once after the last Add.
    void Finish();

    const MapGrid& grid() const { return m_grid; }
    const std::vector<DateTime>& times() const { return m_times; }
    const std::vector<MapCellSummary>& cells() const { return m_cells; }
    int64_t LongestOutageS(const MapCellSummary& cell) const;
    /// Up to `count` cells, the worst first: the longest outage, then the least available.
    std::vector<int64_t> WorstCells(size_t count) const;

private:
    MapGrid m_grid;
    std::vector<DateTime> m_times;
    std::vector<MapCellSummary> m_cells;
    int32_t m_epochs = 0;
};

/// A map kept whole for drawing: the function's availability of every cell at every epoch
/// (epoch-major, rows from the south), small enough for a flight's region and span.
struct AvailabilityLayer {
    MapGrid grid;
    std::vector<DateTime> times;
    std::vector<uint8_t> fde;  // times.size() x grid.Cells()
    bool Available(size_t epoch, int32_t row, int32_t col) const {
        return fde[epoch * size_t(grid.Cells()) + size_t(row) * size_t(grid.cols) + size_t(col)] != 0;
    }
};

/// Fills the layer: every cell of the grid at every time, as CheckMapEpoch gives them. done
/// counts the epochs finished; false when cancelled (the layer is then incomplete).
bool ComputeAvailabilityLayer(const PredictionInputs& inputs, const MapGrid& grid,
                              const std::vector<DateTime>& times, int32_t jobs,
                              AvailabilityLayer* layer, const std::atomic<bool>* cancel = nullptr,
                              std::atomic<int64_t>* done = nullptr);

}  // namespace orvane
