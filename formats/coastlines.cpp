/*
 * Turns a binned shoreline netCDF file into polylines in degrees. NetcdfFile owns the open handle
 * and reads whole arrays through it; ReadCoastlines loads three scalars and six arrays, checks
 * that they agree with one another, then walks from bin to segment to point. The checks matter
 * because numbers from the file are used directly as array subscripts. One bad index discards the
 * lines gathered so far: the caller gets either ok with the pieces, or the error that Refused
 * builds.
 */
#include "formats/coastlines.h"

#include <netcdf.h>

#include <cstdint>

namespace orvane {
namespace {

// A segment's packed word: number of points above bit 9, level in bits 6..8, the bin sides it
// leaves and enters below.
constexpr int kPointCountShift = 9;
// Example: the word 2624 is 5 * 512 + 1 * 64, so 2624 >> 9 gives 5 points and (2624 >> 6) & 7
// gives level 1.
constexpr int kLevelShift = 6;
constexpr int kLevelMask = 7;
constexpr double kRelativeUnits = 65535.0;

class NetcdfFile {
public:
    explicit NetcdfFile(const std::filesystem::path& path) {
        m_status = nc_open(path.c_str(), NC_NOWRITE, &m_id);
    }
    ~NetcdfFile() {
        if (m_status == NC_NOERR)
            nc_close(m_id);
    }
    // A copy would close the same id a second time in its destructor.
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    bool open() const { return m_status == NC_NOERR; }
    std::string openError() const { return nc_strerror(m_status); }

    // Reads a whole 1-D variable; false with the reason when it is missing or of another size.
    template <typename T>
    bool Read(const char* name, std::vector<T>* values, std::string* error) const {
        int var = 0, dims = 0, dim = 0;
        size_t length = 0;
        if (nc_inq_varid(m_id, name, &var) != NC_NOERR ||
            nc_inq_varndims(m_id, var, &dims) != NC_NOERR || dims != 1 ||
            nc_inq_vardimid(m_id, var, &dim) != NC_NOERR ||
            nc_inq_dimlen(m_id, dim, &length) != NC_NOERR) {
            *error = std::string("no variable ") + name;
            return false;
        }
        values->resize(length);
        // An empty variable is read successfully as an empty vector; ReadScalar then refuses it by
        // its size.
        if (length == 0)
            return true;
        int status = NC_NOERR;
        // The element's size picks the netCDF call, so T has to be an integer type of 4, 2 or 1
        // bytes. The casts rest on int being as wide as int32_t and short as int16_t.
        if constexpr (sizeof(T) == 4)
            status = nc_get_var_int(m_id, var, reinterpret_cast<int*>(values->data()));
        else if constexpr (sizeof(T) == 2)
            status = nc_get_var_short(m_id, var, reinterpret_cast<short*>(values->data()));
        else
            status = nc_get_var_schar(m_id, var, reinterpret_cast<signed char*>(values->data()));
        if (status != NC_NOERR) {
            *error = std::string(name) + ": " + nc_strerror(status);
            return false;
        }
        return true;
    }

    bool ReadScalar(const char* name, int32_t* value, std::string* error) const {
        std::vector<int32_t> values;
        if (!Read(name, &values, error))
            return false;
        if (values.size() != 1) {
            *error = std::string(name) + " is not a single value";
            return false;
        }
        *value = values[0];
        return true;
    }

private:
    int m_id = -1;
    int m_status = NC_NOERR;
};

CoastlineRead Refused(const std::filesystem::path& path, const std::string& reason) {
    CoastlineRead read;
    read.error = "The shoreline file " + path.string() + " cannot be used: " + reason;
    return read;
}

}  // namespace

std::filesystem::path DefaultCoastlinePath() {
    return "/usr/share/gmt-gshhg/binned_GSHHS_l.nc";
}

CoastlineRead ReadCoastlines(const std::filesystem::path& path, int maxLevel) {
    std::error_code ec;
    // The overload with ec reports a file system failure as false instead of throwing, so it ends
    // in the same refusal.
    if (!std::filesystem::is_regular_file(path, ec))
        return Refused(path, "it is missing or not a file");
    const NetcdfFile file(path);
    if (!file.open())
        return Refused(path, file.openError());

    std::string error;
    int32_t binMinutes = 0, binsAcross = 0, binsDown = 0;
    std::vector<int32_t> firstSegment, segmentWord, firstPoint;
    std::vector<int16_t> segmentCount, relLon, relLat;
    if (!file.ReadScalar("Bin_size_in_minutes", &binMinutes, &error) ||
        !file.ReadScalar("N_bins_in_360_longitude_range", &binsAcross, &error) ||
        !file.ReadScalar("N_bins_in_180_degree_latitude_range", &binsDown, &error) ||
        !file.Read("Id_of_first_segment_in_a_bin", &firstSegment, &error) ||
        !file.Read("N_segments_in_a_bin", &segmentCount, &error) ||
        !file.Read("Embedded_npts_levels_exit_entry_for_a_segment", &segmentWord, &error) ||
        !file.Read("Id_of_first_point_in_a_segment", &firstPoint, &error) ||
        !file.Read("Relative_longitude_from_SW_corner_of_bin", &relLon, &error) ||
        !file.Read("Relative_latitude_from_SW_corner_of_bin", &relLat, &error))
        return Refused(path, error);
    // The bins must tile the sphere exactly, and every index must stay inside its array.
    if (binMinutes <= 0 || binsAcross <= 0 || binsDown <= 0 ||
        int64_t(binMinutes) * binsAcross != 360 * 60 || int64_t(binMinutes) * binsDown != 180 * 60)
        return Refused(path, "its bins do not cover the earth");
    // Bins of 1200 minutes, 18 across and 9 down, pass the test above (1200 * 18 = 21600, 1200 * 9
    // = 10800) and give 162 bins.
    const size_t bins = size_t(binsAcross) * size_t(binsDown);
    if (firstSegment.size() != bins || segmentCount.size() != bins ||
        firstPoint.size() != segmentWord.size() || relLat.size() != relLon.size())
        return Refused(path, "its arrays disagree in length");

    const double binDeg = binMinutes / 60.0;
    CoastlineRead read;
    for (size_t bin = 0; bin < bins; ++bin) {
        // Bins run west to east in rows from the north.
        const double westDeg = double(bin % size_t(binsAcross)) * binDeg;
        // The + 1 turns the row's north edge into its south edge. With 20-degree bins, bin 19 of a
        // grid 18 wide is column 1, row 1: west is 20 and south is 90 - 2 * 20 = 50.
        const double southDeg = 90.0 - double(bin / size_t(binsAcross) + 1) * binDeg;
        const int64_t first = firstSegment[bin];
        const int64_t count = segmentCount[bin];
        if (first < 0 || count < 0 || first + count > int64_t(segmentWord.size()))
            return Refused(path, "a bin names segments it does not have");
        for (int64_t s = first; s < first + count; ++s) {
            // Unsigned, so that the shifts bring in zeros even when the stored int32_t is
            // negative.
            const uint32_t word = uint32_t(segmentWord[size_t(s)]);
            const int level = int((word >> kLevelShift) & kLevelMask);
            const int64_t points = int64_t(word >> kPointCountShift);
            const int64_t start = firstPoint[size_t(s)];
            if (start < 0 || start + points > int64_t(relLon.size()))
                return Refused(path, "a segment names points it does not have");
            // Tested after the index check, so a bad index refuses the file even in a segment that
            // would be skipped. A single point makes no line.
            if (level < 1 || level > maxLevel || points < 2)
                continue;
            std::vector<ShorePoint> line;
            line.reserve(size_t(points));
            for (int64_t p = start; p < start + points; ++p) {
                // The array holds int16_t but the offsets run to 65535: a stored -32768 is 32768
                // unsigned, about half the bin's side.
                const double lon = uint16_t(relLon[size_t(p)]) / kRelativeUnits * binDeg;
                const double lat = uint16_t(relLat[size_t(p)]) / kRelativeUnits * binDeg;
                line.push_back(ShorePoint{float(southDeg + lat), float(westDeg + lon)});
            }
            read.lines.push_back(std::move(line));
        }
    }
    read.ok = true;
    return read;
}

}  // namespace orvane
