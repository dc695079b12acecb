#pragma once
// An availability map as a netCDF-4 file following the CF conventions: dimensions time, lat
// and lon; the function's and GPS availability, the protection level and the satellites used
// at each; the map's inputs as global attributes. Written an epoch at a time, so the memory a
// map takes does not grow with its span; readable by GDAL, xarray, Panoply and the CF tools.

#include <string>
#include <utility>
#include <vector>

#include "base/calendar.h"
#include "core/availability_map.h"

namespace orvane {

/// Seconds from 1970-01-01 00:00:00 UTC, the time axis's reference.
double UnixSeconds(const DateTime& at);

class MapNetCdfWriter {
public:
    MapNetCdfWriter() = default;
    MapNetCdfWriter(const MapNetCdfWriter&) = delete;
    MapNetCdfWriter& operator=(const MapNetCdfWriter&) = delete;
    ~MapNetCdfWriter();

    /// Creates the file (replacing one there) with its axes and attributes written; the
    /// variables are filled by WriteEpoch. functionName says what "fde_available" holds ("FDE",
    /// or "FD" for a receiver without exclusion). False with the reason on failure.
    bool Create(const std::string& path, const MapGrid& grid, const std::vector<DateTime>& times,
                const std::string& functionName,
                const std::vector<std::pair<std::string, std::string>>& attributes,
                std::string* error);
    /// The cells of one epoch (grid.Cells() of them, row by row from the south).
    bool WriteEpoch(int32_t epoch, const MapCell* cells, std::string* error);
    /// Writes what is buffered and closes the file.
    bool Close(std::string* error);

private:
    bool Check(int status, const char* what, std::string* error);
    int m_id = -1;
    int m_fde = -1, m_gps = -1, m_hpl = -1, m_satellites = -1;
    MapGrid m_grid;
    std::vector<unsigned char> m_bytes;
    std::vector<float> m_floats;
};

/// What a test or a user reading the file back sees of it.
struct MapFileContents {
    std::vector<double> timeS, latDeg, lonDeg;  // timeS: seconds since 1970
    std::vector<unsigned char> fde, gps, satellites;  // time x lat x lon
    std::vector<float> hplM;
    std::vector<std::pair<std::string, std::string>> attributes;  // global text attributes
};
bool ReadMapNetCdf(const std::string& path, MapFileContents* contents, std::string* error);

}  // namespace orvane
