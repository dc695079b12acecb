/*
 * Writes availability maps to a netCDF-4 file one epoch at a time, and reads such a file back
 * whole. Create defines the dimensions, variables and attributes and fills the three axes;
 * WriteEpoch then puts one map at its place on the time axis, and Close ends the file. The ids of
 * the file and its variables stay in the writer between these calls, so WriteEpoch needs a Create
 * that succeeded. ReadMapNetCdf shares no state with the writer and finds its data by variable
 * name.
 */
#include "formats/availability_netcdf.h"

#include <netcdf.h>

#include <cmath>

namespace orvane {

namespace {

// 1989-12-31, the calendar's day 0, is 7304 days after 1970-01-01.
constexpr double kCalendarToUnixS = 7304.0 * 86400.0;

int PutText(int id, int var, const char* name, const std::string& value) {
    return nc_put_att_text(id, var, name, value.size(), value.data());
}

}  // namespace

// A time that DateTimeToSeconds puts at 0 comes out as 7304 * 86400 = 631065600, matching the
// "seconds since 1970-01-01" units that Create gives the time axis.
double UnixSeconds(const DateTime& at) {
    return double(DateTimeToSeconds(DateOf(at), TimeOf(at))) + kCalendarToUnixS;
}

// A negative m_id means there is no file to close. The status is dropped here, so a failure to
// flush the last data is reported only to a caller that uses Close.
MapNetCdfWriter::~MapNetCdfWriter() {
    if (m_id >= 0)
        nc_close(m_id);
}

// Turns a netCDF status into a bool so that calls can be chained with &&: the first failure stops
// the chain, and its message is the one kept. error may be null.
bool MapNetCdfWriter::Check(int status, const char* what, std::string* error) {
    if (status == NC_NOERR)
        return true;
    if (error)
        *error = std::string(what) + ": " + nc_strerror(status);
    return false;
}

// Replaces a file already at path. When a step after the file's creation fails, the incomplete
// file stays open until Close or the destructor.
bool MapNetCdfWriter::Create(const std::string& path, const MapGrid& grid,
                             const std::vector<DateTime>& times, const std::string& functionName,
                             const std::vector<std::pair<std::string, std::string>>& attributes,
                             std::string* error) {
    m_grid = grid;
    int id = -1;
    // The netCDF-4 format is needed for the chunking, compression and unsigned byte variables
    // defined below. The id goes into m_id only on success, so the destructor has nothing to close
    // after a failed nc_create.
    if (!Check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), "creating the file", error))
        return false;
    m_id = id;
    int timeDim, latDim, lonDim, timeVar, latVar, lonVar;
    bool ok = Check(nc_def_dim(id, "time", times.size(), &timeDim), "time", error) &&
              Check(nc_def_dim(id, "lat", size_t(grid.rows), &latDim), "lat", error) &&
              Check(nc_def_dim(id, "lon", size_t(grid.cols), &lonDim), "lon", error) &&
              Check(nc_def_var(id, "time", NC_DOUBLE, 1, &timeDim, &timeVar), "time", error) &&
              Check(nc_def_var(id, "lat", NC_DOUBLE, 1, &latDim, &latVar), "lat", error) &&
              Check(nc_def_var(id, "lon", NC_DOUBLE, 1, &lonDim, &lonVar), "lon", error);
    if (!ok)
        return false;
    ok = Check(PutText(id, timeVar, "standard_name", "time"), "time", error) &&
         Check(PutText(id, timeVar, "long_name", "time (UTC)"), "time", error) &&
         Check(PutText(id, timeVar, "units", "seconds since 1970-01-01 00:00:00"), "time", error) &&
         Check(PutText(id, timeVar, "calendar", "standard"), "time", error) &&
         Check(PutText(id, timeVar, "axis", "T"), "time", error) &&
         Check(PutText(id, latVar, "standard_name", "latitude"), "lat", error) &&
         Check(PutText(id, latVar, "long_name", "latitude of the cell's centre"), "lat", error) &&
         Check(PutText(id, latVar, "units", "degrees_north"), "lat", error) &&
         Check(PutText(id, latVar, "axis", "Y"), "lat", error) &&
         Check(PutText(id, lonVar, "standard_name", "longitude"), "lon", error) &&
         Check(PutText(id, lonVar, "long_name", "longitude of the cell's centre"), "lon", error) &&
         Check(PutText(id, lonVar, "units", "degrees_east"), "lon", error) &&
         Check(PutText(id, lonVar, "axis", "X"), "lon", error);
    if (!ok)
        return false;

    // The cells are on WGS-84 latitudes and longitudes: said as a CF grid mapping, so GIS
    // tools (GDAL) place the map without being told.
    int crsVar;
    const double semiMajorAxisM = 6378137.0, inverseFlattening = 298.257223563;
    // The variable has no dimensions and is given no value; it exists to carry the attributes. The
    // map variables point to it by name through their grid_mapping attribute, so the two names
    // must agree.
    ok = Check(nc_def_var(id, "crs", NC_INT, 0, nullptr, &crsVar), "crs", error) &&
         Check(PutText(id, crsVar, "grid_mapping_name", "latitude_longitude"), "crs", error) &&
         Check(nc_put_att_double(id, crsVar, "semi_major_axis", NC_DOUBLE, 1, &semiMajorAxisM),
               "crs", error) &&
         Check(nc_put_att_double(id, crsVar, "inverse_flattening", NC_DOUBLE, 1,
                                 &inverseFlattening),
               "crs", error) &&
         Check(PutText(id, crsVar, "crs_wkt",
                       "GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID["
                       "\"WGS 84\",6378137,298.257223563]],CS[ellipsoidal,2],AXIS[\"latitude\","
                       "north],AXIS[\"longitude\",east],ANGLEUNIT[\"degree\",0.0174532925199433],"
                       "ID[\"EPSG\",4326]]"),
               "crs", error);
    if (!ok)
        return false;

    // One epoch per chunk: the file is written, and most often read, a map at a time.
    const int dims[3] = {timeDim, latDim, lonDim};
    // WriteEpoch writes exactly this shape, so each chunk is filled and compressed in one go.
    // Chunks spanning several epochs would have to be unpacked and packed again as later maps
    // arrive.
    const size_t chunk[3] = {1, size_t(grid.rows), size_t(grid.cols)};
    const unsigned char flags[2] = {0, 1};
    // flag_values and flag_meanings pair up by position: 0 is "unavailable" and 1 is "available".
    // The deflate arguments turn on byte shuffling and compression, at level 1, the fastest.
    auto flagVariable = [&](const char* name, const std::string& longName, int* var) {
        return Check(nc_def_var(id, name, NC_UBYTE, 3, dims, var), name, error) &&
               Check(nc_def_var_chunking(id, *var, NC_CHUNKED, chunk), name, error) &&
               Check(nc_def_var_deflate(id, *var, 1, 1, 1), name, error) &&
               Check(PutText(id, *var, "long_name", longName), name, error) &&
               Check(nc_put_att_uchar(id, *var, "flag_values", NC_UBYTE, 2, flags), name, error) &&
               Check(PutText(id, *var, "flag_meanings", "unavailable available"), name, error) &&
               Check(PutText(id, *var, "grid_mapping", "crs"), name, error);
    };
    // Cells of an epoch that is never written read back as NaN and 255 instead of the library's
    // default fill, which for a float is a large finite number.
    const float fill = NAN;
    const unsigned char noSatellites = 255;
    ok = flagVariable("fde_available",
                      functionName + " available at the cell's centre (1) or not (0)", &m_fde) &&
         flagVariable("gps_available", "GPS available at the cell's centre (1) or not (0)",
                      &m_gps) &&
         Check(nc_def_var(id, "hpl", NC_FLOAT, 3, dims, &m_hpl), "hpl", error) &&
         Check(nc_def_var_chunking(id, m_hpl, NC_CHUNKED, chunk), "hpl", error) &&
         Check(nc_def_var_deflate(id, m_hpl, 1, 1, 1), "hpl", error) &&
         Check(nc_def_var_fill(id, m_hpl, 0, &fill), "hpl", error) &&
         Check(PutText(id, m_hpl, "long_name",
                       "horizontal protection level: the worst subset's slope x bias"),
               "hpl", error) &&
         Check(PutText(id, m_hpl, "units", "m"), "hpl", error) &&
         Check(PutText(id, m_hpl, "grid_mapping", "crs"), "hpl", error) &&
         Check(nc_def_var(id, "satellites_used", NC_UBYTE, 3, dims, &m_satellites),
               "satellites_used", error) &&
         Check(nc_def_var_chunking(id, m_satellites, NC_CHUNKED, chunk), "satellites_used",
               error) &&
         Check(nc_def_var_deflate(id, m_satellites, 1, 1, 1), "satellites_used", error) &&
         Check(nc_def_var_fill(id, m_satellites, 0, &noSatellites), "satellites_used", error) &&
         Check(PutText(id, m_satellites, "long_name", "satellites in the measurement set"),
               "satellites_used", error) &&
         Check(PutText(id, m_satellites, "units", "1"), "satellites_used", error) &&
         Check(PutText(id, m_satellites, "grid_mapping", "crs"), "satellites_used", error);
    if (!ok)
        return false;
    ok = Check(PutText(id, NC_GLOBAL, "Conventions", "CF-1.8"), "attributes", error);
    // These follow Conventions, so a pair with that same name would replace the value just set.
    // After a failure the remaining pairs are passed over and the first error stands.
    for (const auto& [name, value] : attributes)
        ok = ok && Check(PutText(id, NC_GLOBAL, name.c_str(), value), name.c_str(), error);
    // Ends the definition stage: the layout and fill values have to be settled before the axis
    // values below are written.
    if (!ok || !Check(nc_enddef(id), "defining the file", error))
        return false;

    std::vector<double> axis;
    for (const DateTime& t : times)
        axis.push_back(UnixSeconds(t));
    ok = Check(nc_put_var_double(id, timeVar, axis.data()), "time", error);
    axis.clear();
    for (int32_t r = 0; r < grid.rows; ++r)
        axis.push_back(grid.LatDeg(r));
    ok = ok && Check(nc_put_var_double(id, latVar, axis.data()), "lat", error);
    axis.clear();
    for (int32_t c = 0; c < grid.cols; ++c)
        axis.push_back(grid.LonDeg(c));
    ok = ok && Check(nc_put_var_double(id, lonVar, axis.data()), "lon", error);
    // Sized once here and reused by WriteEpoch for each map, which is why WriteEpoch indexes them
    // without a resize.
    m_bytes.resize(size_t(grid.Cells()));
    m_floats.resize(size_t(grid.Cells()));
    return ok;
}

// epoch is the 0-based place in the times given to Create, and epochs may come in any order. cells
// must hold Cells() entries row by row, as netCDF varies the last dimension fastest: with 4
// columns, cells[6] lands in row 1, column 2. On failure, variables written earlier in the call
// keep their new values.
bool MapNetCdfWriter::WriteEpoch(int32_t epoch, const MapCell* cells, std::string* error) {
    const size_t start[3] = {size_t(epoch), 0, 0};
    const size_t count[3] = {1, size_t(m_grid.rows), size_t(m_grid.cols)};
    const size_t n = size_t(m_grid.Cells());
    // Each netCDF variable takes one contiguous array, so a single member is gathered from all the
    // cells at a time. The same byte buffer serves the three byte variables in turn.
    for (size_t i = 0; i < n; ++i)
        m_bytes[i] = cells[i].fde;
    if (!Check(nc_put_vara_uchar(m_id, m_fde, start, count, m_bytes.data()), "fde_available",
               error))
        return false;
    for (size_t i = 0; i < n; ++i)
        m_bytes[i] = cells[i].gps;
    if (!Check(nc_put_vara_uchar(m_id, m_gps, start, count, m_bytes.data()), "gps_available",
               error))
        return false;
    for (size_t i = 0; i < n; ++i)
        m_bytes[i] = cells[i].satellitesUsed;
    if (!Check(nc_put_vara_uchar(m_id, m_satellites, start, count, m_bytes.data()),
               "satellites_used", error))
        return false;
    for (size_t i = 0; i < n; ++i)
        m_floats[i] = cells[i].protectionLevelM;
    return Check(nc_put_vara_float(m_id, m_hpl, start, count, m_floats.data()), "hpl", error);
}

// m_id is cleared before the close, so the destructor does not close the file a second time even
// when nc_close fails. A status checked here matters because buffered data may reach the disk only
// now.
bool MapNetCdfWriter::Close(std::string* error) {
    const int id = m_id;
    m_id = -1;
    return Check(nc_close(id), "closing the file", error);
}

namespace {

// The length comes from the dimension the variable itself uses, so the dimension's name does not
// matter.
bool ReadAxis(int id, const char* name, std::vector<double>* values, std::string* error) {
    int var, dim;
    size_t length = 0;
    if (nc_inq_varid(id, name, &var) != NC_NOERR || nc_inq_vardimid(id, var, &dim) != NC_NOERR ||
        nc_inq_dimlen(id, dim, &length) != NC_NOERR) {
        *error = std::string("no axis \"") + name + "\"";
        return false;
    }
    values->resize(length);
    return length == 0 || nc_get_var_double(id, var, values->data()) == NC_NOERR;
}

}  // namespace

// Unlike in the writer, error must not be null here. When the result is false, contents may be
// partly filled.
bool ReadMapNetCdf(const std::string& path, MapFileContents* contents, std::string* error) {
    int id;
    if (const int status = nc_open(path.c_str(), NC_NOWRITE, &id); status != NC_NOERR) {
        *error = nc_strerror(status);
        return false;
    }
    bool ok = ReadAxis(id, "time", &contents->timeS, error) &&
              ReadAxis(id, "lat", &contents->latDeg, error) &&
              ReadAxis(id, "lon", &contents->lonDeg, error);
    // The number of cells over all epochs, which sizes each map array. With 2 times, 3 latitudes
    // and 4 longitudes it is 24, and epoch 1, row 2, column 3 is element 1 * 12 + 2 * 4 + 3 = 23.
    const size_t n = contents->timeS.size() * contents->latDeg.size() * contents->lonDeg.size();
    auto bytes = [&](const char* name, std::vector<unsigned char>* values) {
        int var;
        values->resize(n);
        if (nc_inq_varid(id, name, &var) != NC_NOERR ||
            (n > 0 && nc_get_var_uchar(id, var, values->data()) != NC_NOERR)) {
            *error = std::string("no variable \"") + name + "\"";
            return false;
        }
        return true;
    };
    ok = ok && bytes("fde_available", &contents->fde) && bytes("gps_available", &contents->gps) &&
         bytes("satellites_used", &contents->satellites);
    int hpl;
    contents->hplM.resize(n);
    if (ok && (nc_inq_varid(id, "hpl", &hpl) != NC_NOERR ||
               (n > 0 && nc_get_var_float(id, hpl, contents->hplM.data()) != NC_NOERR))) {
        *error = "no variable \"hpl\"";
        ok = false;
    }
    int attributes = 0;
    if (ok && nc_inq_natts(id, &attributes) == NC_NOERR) {
        for (int i = 0; i < attributes; ++i) {
            char name[NC_MAX_NAME + 1];
            nc_type type;
            size_t length;
            // Attributes are extras: one that is not text or cannot be read is passed over without
            // failing the read.
            if (nc_inq_attname(id, NC_GLOBAL, i, name) != NC_NOERR ||
                nc_inq_att(id, NC_GLOBAL, name, &type, &length) != NC_NOERR || type != NC_CHAR)
                continue;
            // netCDF stores text without a terminating zero, so the string is sized from the
            // length the file gives.
            std::string value(length, '\0');
            if (nc_get_att_text(id, NC_GLOBAL, name, value.data()) == NC_NOERR)
                contents->attributes.emplace_back(name, value);
        }
    }
    // No path returns between the open and this line, so the file is closed after a failed read
    // too.
    nc_close(id);
    return ok;
}

}  // namespace orvane
