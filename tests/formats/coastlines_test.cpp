// Shorelines from the distribution's binned netCDF file, and refusal of files that are not one.

#include "formats/coastlines.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>

#include "support/test_support.h"

namespace orvane {
namespace {

// Degrees between two positions on the sphere, longitudes in any range.
double ArcDeg(double lat1, double lon1, double lat2, double lon2) {
    const double r = 3.14159265358979323846 / 180.0;
    const double c = std::sin(lat1 * r) * std::sin(lat2 * r) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon2 - lon1) * r);
    return std::acos(std::clamp(c, -1.0, 1.0)) / r;
}

double NearestShoreDeg(const CoastlineRead& read, double lat, double lon) {
    double best = 1e9;
    for (const auto& line : read.lines)
        for (const ShorePoint& p : line)
            best = std::min(best, ArcDeg(lat, lon, p.latDeg, p.lonDeg));
    return best;
}

TEST(ReadCoastlines, ShoresLieWhereTheLandIs) {
    // The test installs gmt-gshhg-low with the other test packages.
    const CoastlineRead read = ReadCoastlines(DefaultCoastlinePath());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_GT(read.lines.size(), 1000u);
    // Shores a few miles from known coastal places; open ocean far from any shore. A file read
    // upside down or mirrored puts these the other way round.
    struct Place {
        const char* name;
        double lat, lon;
        double nearDeg, farDeg;
    } places[] = {
        {"Reykjavik", 64.15, -21.94, 0.0, 0.3},
        {"Cape of Good Hope", -34.36, 18.47, 0.0, 0.3},
        {"Honolulu", 21.30, -157.86, 0.0, 0.3},
        {"St. John's", 47.56, -52.71, 0.0, 0.3},
        {"mid North Atlantic", 45.0, -30.0, 4.0, 1e9},
        {"mid Pacific north of Hawaii", 35.0, -160.0, 10.0, 1e9},
    };
    for (const Place& place : places) {
        const double nearest = NearestShoreDeg(read, place.lat, place.lon);
        EXPECT_GE(nearest, place.nearDeg) << place.name;
        EXPECT_LE(nearest, place.farDeg) << place.name;
    }
    for (const auto& line : read.lines) {
        for (const ShorePoint& p : line) {
            ASSERT_GE(p.latDeg, -90.0f);
            ASSERT_LE(p.latDeg, 90.0f);
            ASSERT_GE(p.lonDeg, 0.0f);
            ASSERT_LE(p.lonDeg, 360.0f);
        }
    }
}

// A one-bin-row file: two bins of 180 degrees, one segment of `points` points of level 1 in the
// first bin, starting at point `firstPoint`.
void WriteTinyShoreFile(const std::filesystem::path& path, int firstPoint, int binMinutes) {
    int nc = 0;
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &nc), NC_NOERR);
    int scalar = 0, binsDim = 0, segDim = 0, ptDim = 0;
    nc_def_dim(nc, "Dimension_of_scalar", 1, &scalar);
    nc_def_dim(nc, "Dimension_of_bin_arrays", 2, &binsDim);
    nc_def_dim(nc, "Dimension_of_segment_arrays", 1, &segDim);
    nc_def_dim(nc, "Dimension_of_point_arrays", 3, &ptDim);
    int vSize, vAcross, vDown, vFirstSeg, vCount, vWord, vFirstPt, vLon, vLat;
    nc_def_var(nc, "Bin_size_in_minutes", NC_INT, 1, &scalar, &vSize);
    nc_def_var(nc, "N_bins_in_360_longitude_range", NC_INT, 1, &scalar, &vAcross);
    nc_def_var(nc, "N_bins_in_180_degree_latitude_range", NC_INT, 1, &scalar, &vDown);
    nc_def_var(nc, "Id_of_first_segment_in_a_bin", NC_INT, 1, &binsDim, &vFirstSeg);
    nc_def_var(nc, "N_segments_in_a_bin", NC_SHORT, 1, &binsDim, &vCount);
    nc_def_var(nc, "Embedded_npts_levels_exit_entry_for_a_segment", NC_INT, 1, &segDim, &vWord);
    nc_def_var(nc, "Id_of_first_point_in_a_segment", NC_INT, 1, &segDim, &vFirstPt);
    nc_def_var(nc, "Relative_longitude_from_SW_corner_of_bin", NC_SHORT, 1, &ptDim, &vLon);
    nc_def_var(nc, "Relative_latitude_from_SW_corner_of_bin", NC_SHORT, 1, &ptDim, &vLat);
    nc_enddef(nc);
    const int across = 2, down = 1, firstSeg[2] = {0, 1};
    const short count[2] = {1, 0};
    const int word = (3 << 9) | (1 << 6);
    const short lon[3] = {0, short(32767), short(-1)};  // 0, half and all of the bin
    const short lat[3] = {0, short(16384), short(-1)};
    nc_put_var_int(nc, vSize, &binMinutes);
    nc_put_var_int(nc, vAcross, &across);
    nc_put_var_int(nc, vDown, &down);
    nc_put_var_int(nc, vFirstSeg, firstSeg);
    nc_put_var_short(nc, vCount, count);
    nc_put_var_int(nc, vWord, &word);
    nc_put_var_int(nc, vFirstPt, &firstPoint);
    nc_put_var_short(nc, vLon, lon);
    nc_put_var_short(nc, vLat, lat);
    ASSERT_EQ(nc_close(nc), NC_NOERR);
}

TEST(ReadCoastlines, ReadsPointsRelativeToTheBinCorner) {
    testing::TempWorkDir dir;
    WriteTinyShoreFile("tiny.nc", 0, 10800);
    const CoastlineRead read = ReadCoastlines("tiny.nc");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.lines.size(), 1u);
    ASSERT_EQ(read.lines[0].size(), 3u);
    // The single row of bins spans 90 S .. 90 N; the unsigned 16-bit offsets cover 180 degrees.
    EXPECT_FLOAT_EQ(read.lines[0][0].latDeg, -90.0f);
    EXPECT_FLOAT_EQ(read.lines[0][0].lonDeg, 0.0f);
    EXPECT_NEAR(read.lines[0][1].lonDeg, 90.0, 0.01);
    EXPECT_NEAR(read.lines[0][1].latDeg, -45.0, 0.01);
    EXPECT_FLOAT_EQ(read.lines[0][2].latDeg, 90.0f);
    EXPECT_FLOAT_EQ(read.lines[0][2].lonDeg, 180.0f);
}

TEST(ReadCoastlines, RefusesWhatIsNotAShorelineFile) {
    testing::TempWorkDir dir;
    testing::WriteFileBytes("text.nc", "not a netCDF file\n");
    WriteTinyShoreFile("outside.nc", 2, 10800);  // 3 points from index 2 of 3
    WriteTinyShoreFile("bins.nc", 0, 7200);      // bins that do not tile the earth
    std::filesystem::create_directory("folder.nc");
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.nc", "missing or not a file"}, {"folder.nc", "missing or not a file"},
        {"text.nc", "cannot be used"},           {"outside.nc", "names points it does not have"},
        {"bins.nc", "do not cover the earth"},
    };
    for (const Case& c : cases) {
        const CoastlineRead read = ReadCoastlines(c.file);
        EXPECT_FALSE(read.ok) << c.file;
        EXPECT_TRUE(read.lines.empty()) << c.file;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.file << ": " << read.error;
        EXPECT_NE(read.error.find(c.file), std::string::npos) << read.error;
    }
}

}  // namespace
}  // namespace orvane
