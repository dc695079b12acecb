// Availability over a region: every cell is the place check at its centre, bit for bit, on
// any number of workers; the grid's box and the per-cell summary over the epochs.

#include "core/availability_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/planning.h"
#include "files/almanac_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// There are 33 entries so that a PRN from 1 to 32 is its own index; entry 0 belongs to no
// satellite.
struct RealAlmanac {
    AlmanacEntry entries[33];
    int32_t week = 0;
};

RealAlmanac LoadAlmanac(const std::string& file) {
    RealAlmanac a;
    const YumaParseResult parsed =
        ParseYumaAlmanac(testing::ReadFileBytes(testing::TestDataPath(file)));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_FALSE(parsed.corrupt) << DescribeParseError(parsed);
    // Every entry is marked first, so a PRN that the file does not list stays without a record
    // instead of holding an unset health.
    for (AlmanacEntry& e : a.entries)
        e.health = kHealthNoRecord;
    for (const YumaRecord& r : parsed.records)
        a.entries[r.prn] = r.entry;
    a.week = parsed.headerWeek;
    return a;
}

// PRN n sets bit n - 1: Prns({1, 3}) is binary 101, or 5. PRNs must be 1 to 32 to keep the shift
// inside the mask.
uint32_t Prns(std::initializer_list<int32_t> prns) {
    uint32_t mask = 0;
    for (int32_t prn : prns)
        mask |= 1u << (prn - 1);
    return mask;
}

// Stricter than == in that 0.0 and -0.0 differ, and usable for NaN, which == would report as
// unequal to itself.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class AvailabilityMapTest : public ::testing::Test {
protected:
    RealAlmanac almanac =
        LoadAlmanac("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt");

    // The inputs refer to the fixture's own table, so they must not outlive the test.
    PredictionInputs Inputs(uint32_t excluded) const {
        PredictionInputs in;
        in.almanac = almanac.entries;
        in.excludedPrns = excluded;
        in.gpsWeek = almanac.week;
        return in;
    }
};

TEST_F(AvailabilityMapTest, EveryCellIsThePlaceCheckAtItsCentreBitForBit) {
    // A thin sky (outages in the region), an outage window holding at some epochs only, a
    // receiver of detection only and an approach's altitude: each cell must be what the place
    // check gives, availability, satellites and protection level to the bit.
    const DateTime first(2026, 8, 17, 10, 0, 0);
    const uint32_t firstS = DateTimeToSeconds(DateOf(first), TimeOf(first));
    const SatelliteOutage windows[] = {{12, firstS + 600, firstS + 1500}};
    struct Case {
        const char* name;
        uint32_t excluded;
        bool detectionOnly;
        float altitudeM;
        bool withWindow;
    } cases[] = {
        {"thin sky, oceanic FDE", Prns({1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19}), false,
         kAircraftAltitudeM, true},
        {"full sky, FD at an approach's height", 0, true, 457.2f, false},
    };
    MapGrid grid;
    ASSERT_EQ(MakeMapGrid(40.0, -60.0, 44.0, -54.0, 2.0, &grid), "");
    ASSERT_EQ(grid.rows, 2);
    ASSERT_EQ(grid.cols, 3);
    std::vector<DateTime> times = PlaceTimes(first, DateTime(2026, 8, 17, 10, 40, 0), 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionInputs in = Inputs(c.excluded);
        in.receiver.detectionOnly = c.detectionOnly;
        in.altitudeM = c.altitudeM;
        if (c.withWindow) {
            in.outages = windows;
            in.outageCount = 1;
        }
        int32_t unavailable = 0;
        std::vector<MapCell> cells(size_t(grid.Cells()));
        for (const DateTime& t : times) {
            ASSERT_TRUE(CheckMapEpoch(in, grid, t, 2, cells.data()));
            for (int32_t r = 0; r < grid.rows; ++r) {
                for (int32_t col = 0; col < grid.cols; ++col) {
                    const PlaceSample s =
                        CheckPlace(in, grid.LatDeg(r), grid.LonDeg(col), {t}, 1).front();
                    const MapCell& m = cells[size_t(r * grid.cols + col)];
                    EXPECT_EQ(m.fde != 0, s.available) << r << "," << col;
                    EXPECT_EQ(int32_t(m.satellitesUsed), s.satellitesUsed);
                    EXPECT_TRUE(SameBits(m.protectionLevelM, s.protectionLevelM))
                        << m.protectionLevelM << " against " << s.protectionLevelM;
                    unavailable += m.fde ? 0 : 1;
                }
            }
        }
        if (c.excluded) {
            EXPECT_GT(unavailable, 0) << "the thin sky shows an outage somewhere";
        }
    }
}

TEST_F(AvailabilityMapTest, AnyNumberOfWorkersGivesTheSameMap) {
    MapGrid grid;
    ASSERT_EQ(MakeMapGrid(20.0, -80.0, 80.0, 0.0, 2.0, &grid), "");
    const PredictionInputs in = Inputs(Prns({1, 2, 4, 5, 7, 8, 10, 11}));
    // Each run has its own buffer, 30 rows by 40 columns, so no result of one can stand in for the
    // other's.
    std::vector<MapCell> serial(size_t(grid.Cells())), parallel(size_t(grid.Cells()));
    const DateTime t(2026, 8, 17, 14, 5, 0);
    ASSERT_TRUE(CheckMapEpoch(in, grid, t, 1, serial.data()));
    ASSERT_TRUE(CheckMapEpoch(in, grid, t, 3, parallel.data()));
    for (size_t i = 0; i < serial.size(); ++i) {
        EXPECT_EQ(serial[i].fde, parallel[i].fde);
        EXPECT_EQ(serial[i].gps, parallel[i].gps);
        EXPECT_EQ(serial[i].satellitesUsed, parallel[i].satellitesUsed);
        EXPECT_TRUE(SameBits(serial[i].protectionLevelM, parallel[i].protectionLevelM));
    }
}

TEST(MakeMapGrid, WholeCellsInsideTheWorldOrTheReason) {
    // At 0.3 degrees a height of 20 is no whole number of cells. At 0.05 the whole world would be
    // 3600 by 7200, about 26 million cells, over the limit. A box from 170 to -170 is refused
    // because west must lie below east.
    struct Case {
        double s, w, n, e, cell;
        const char* refusal;  // "" for a grid
        int32_t rows, cols;
    } cases[] = {
        {20, -80, 80, 0, 1, "", 60, 80},
        {-90, -180, 90, 180, 1, "", 180, 360},
        {40, -60, 60, -10, 0.25, "", 80, 200},
        {40, -60, 60, -10, 0.3, "whole cells", 0, 0},
        {-91, 0, 0, 10, 1, "within -90..90", 0, 0},
        {10, 0, 10, 10, 1, "south edge", 0, 0},
        {0, 170, 10, -170, 1, "west edge", 0, 0},
        {0, 0, 10, 10, 0, "0.01 to 10", 0, 0},
        {-90, -180, 90, 180, 0.05, "more than", 0, 0},
    };
    for (const Case& c : cases) {
        MapGrid grid;
        const std::string refusal = MakeMapGrid(c.s, c.w, c.n, c.e, c.cell, &grid);
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(grid.rows, c.rows);
            EXPECT_EQ(grid.cols, c.cols);
            // Cell coordinates are centres, half a cell inside the edges: the first box starts at
            // 20.5 and its last column is at -0.5.
            EXPECT_DOUBLE_EQ(grid.LatDeg(0), c.s + c.cell / 2);
            EXPECT_DOUBLE_EQ(grid.LonDeg(grid.cols - 1), c.e - c.cell / 2);
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        }
    }
}

TEST(GridAroundRoute, TheRoutesBoxWithAMarginInWholeCells) {
    const RouteWaypoint nat[] = {{"A", "", 53.3f, -9.9f}, {"B", "", 55.0f, -30.0f},
                                 {"C", "", 47.6f, -52.7f}};
    // The margin is added first and the edges then move outward to whole cells: 47.6 - 5 = 42.6
    // becomes 42, and -9.9 + 5 = -4.9 becomes -4. The north edge, 55 + 5 = 60, already fits.
    const MapGrid g = GridAroundRoute(nat, 3, 5.0, 1.0);
    EXPECT_EQ(g.southDeg, 42.0);
    EXPECT_EQ(g.northDeg, 60.0);
    EXPECT_EQ(g.westDeg, -58.0);
    EXPECT_EQ(g.eastDeg, -4.0);
    EXPECT_EQ(g.rows, 18);
    EXPECT_EQ(g.cols, 54);
    // Across 180 degrees: every longitude of the band; near a pole: kept inside the world.
    const RouteWaypoint pacific[] = {{"A", "", 40.0f, 170.0f}, {"B", "", 50.0f, -170.0f},
                                     {"C", "", 87.0f, -160.0f}};
    // The south edge is 40 - 5 = 35, while 87 + 5 = 92 is cut to 90.
    const MapGrid p = GridAroundRoute(pacific, 3, 5.0, 1.0);
    EXPECT_EQ(p.westDeg, -180.0);
    EXPECT_EQ(p.eastDeg, 180.0);
    EXPECT_EQ(p.southDeg, 35.0);
    EXPECT_EQ(p.northDeg, 90.0);
}

TEST(MapSummary, LongestOutageRunsToTheFirstAvailableEpochOrTheLast) {
    MapGrid grid;
    ASSERT_EQ(MakeMapGrid(0, 0, 1, 3, 1, &grid), "");
    const std::vector<DateTime> times =
        PlaceTimes(DateTime(2026, 8, 17, 0, 0, 0), DateTime(2026, 8, 17, 0, 30, 0), 300);
    // Both ends are included: 30 / 5 + 1 = 7 epochs, one for each digit in the strings below.
    ASSERT_EQ(times.size(), 7u);
    // Cell 0: out 5-10 and 20-30 min (to the last epoch, the longer);
    // cell 1: out 0-10 and 15-25 (equal: the earlier kept); cell 2: never out.
    const char* fde[3] = {"1011000", "0010011", "1111111"};
    MapSummary summary(grid, times);
    for (int32_t e = 0; e < 7; ++e) {
        MapCell cells[3];
        for (int c = 0; c < 3; ++c) {
            cells[c].fde = fde[c][e] == '1';
            cells[c].gps = 1;
            cells[c].satellitesUsed = uint8_t(6 + e);
        }
        summary.Add(e, cells);
    }
    // Called after the last epoch and before the cells are read. Cell 0 is still out at that
    // point, so no available epoch has ended its run.
    summary.Finish();
    const auto& s = summary.cells();
    // Out at epochs 4, 5 and 6 with nothing after, so the run ends at the last epoch itself: 20 to
    // 30 minutes, 600 s. The single epoch 1 gives only 300 s.
    EXPECT_EQ(s[0].longestFrom, 4);
    EXPECT_EQ(s[0].longestTo, 6);
    EXPECT_TRUE(s[0].longestToLast);
    EXPECT_EQ(summary.LongestOutageS(s[0]), 600);
    EXPECT_EQ(s[0].fdeAvailable, 3);
    EXPECT_EQ(s[1].longestFrom, 0);
    // The end is the first available epoch, not the last one out: epochs 0 and 1 are out, and 2
    // closes the run.
    EXPECT_EQ(s[1].longestTo, 2);
    EXPECT_FALSE(s[1].longestToLast);
    // -1 marks a cell without an outage.
    EXPECT_EQ(s[2].longestFrom, -1);
    EXPECT_EQ(s[2].fewestSatellites, 6);
    // Ten are asked for but two come back, because cell 2 had no outage and is left out.
    EXPECT_EQ(summary.WorstCells(10), (std::vector<int64_t>{0, 1}));
}

}  // namespace
}  // namespace orvane
