#pragma once
// Shorelines for the route map, from the binned netCDF shoreline files the distribution packages
// (gmt-gshhg-low). Each bin of the file holds the pieces of shoreline inside it, as points
// relative to the bin's south-west corner; the pieces are drawn as lines, never filled.

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

/// A point of a shoreline, degrees, longitude in [0, 360].
struct ShorePoint {
    float latDeg;
    float lonDeg;
};

struct CoastlineRead {
    bool ok = false;
    std::vector<std::vector<ShorePoint>> lines;
    std::string error;  // for a file that cannot be used: the file and the reason
};

/// The low-resolution shoreline file of the distribution's package.
std::filesystem::path DefaultCoastlinePath();

/// Reads the shoreline pieces of level 1 up to maxLevel (1 sea shore, 2 lake shore, 3 island in a
/// lake, 4 pond). A file that is missing, not netCDF, or whose counts and indices disagree is
/// refused whole with the reason.
CoastlineRead ReadCoastlines(const std::filesystem::path& path, int maxLevel = 1);

}  // namespace orvane
