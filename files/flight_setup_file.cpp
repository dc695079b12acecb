#include "files/flight_setup_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/clock.h"
#include "core/flight_data.h"
#include "core/notifier.h"
#include "files/atomic_file.h"

namespace orvane {
namespace {

void WriteDateTime(BinaryWriter& archive, const DateTime& value) {
    archive.WriteInt32(value.GetYear());
    archive.WriteInt32(value.GetMonth());
    archive.WriteInt32(value.GetDay());
    archive.WriteInt32(value.GetHour());
    archive.WriteInt32(value.GetMinute());
    archive.WriteInt32(value.GetSecond());
}

bool ReadDateTime(BinaryReader& archive, DateTime* value) {
    int32_t f[6];
    for (int32_t& v : f) {
        if (!archive.ReadInt32(&v)) {
            return false;
        }
    }
    value->SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5]);
    return true;
}

void WriteMeasurements(BinaryWriter& archive, const OutageRecord& r) {
    archive.WriteFloat(r.durationMin);
    archive.WriteFloat(r.groundSpeedKt);
    archive.WriteFloat(r.latDeg);
    archive.WriteFloat(r.lonDeg);
}

bool ReadMeasurements(BinaryReader& archive, OutageRecord* r) {
    return archive.ReadFloat(&r->durationMin) && archive.ReadFloat(&r->groundSpeedKt) &&
           archive.ReadFloat(&r->latDeg) && archive.ReadFloat(&r->lonDeg);
}

void SetStartupValues() {
    g_flight.departure = CurrentUtcDateTime();
    g_flight.maxAllowedOutageMin = DefaultMaxAllowedOutageMin(g_routeSpaceNm);
    g_flight.progressPercent.store(0, std::memory_order_relaxed);
}

}  // namespace

void StoreFlightSetup(BinaryWriter& archive) {
    archive.WriteInt32(g_flight.fde.available);
    WriteDateTime(archive, g_flight.fde.start);
    archive.WriteInt32(g_flight.gps.available);
    WriteDateTime(archive, g_flight.gps.start);
    WriteMeasurements(archive, g_flight.fde);
    WriteMeasurements(archive, g_flight.gps);
    archive.WriteFloat(g_routeSpaceNm);
}

bool ReadFlightSetup(BinaryReader& archive) {
    if (archive.remaining() < kFlightSetupRecordBytes) {
        return false;
    }
    OutageRecord fde{}, gps{};
    float routeSpace = 0.0f;
    const bool ok = archive.ReadInt32(&fde.available) && ReadDateTime(archive, &fde.start) &&
                    archive.ReadInt32(&gps.available) && ReadDateTime(archive, &gps.start) &&
                    ReadMeasurements(archive, &fde) && ReadMeasurements(archive, &gps) &&
                    archive.ReadFloat(&routeSpace);
    if (!ok) {
        return false;
    }
    g_flight.fde = fde;
    g_flight.gps = gps;
    g_routeSpaceNm = routeSpace;
    return true;
}

FlightSetupSource LoadFlightSetup(const std::filesystem::path& path, bool createWhenMissing) {
    FlightSetupSource source;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        SetDefaultResults();
        if (createWhenMissing) {
            // The empty file marks that the program has started here before.
            std::ofstream create(path, std::ios::binary);
        }
        source = FlightSetupSource::Created;
    } else {
        std::string bytes, error;
        const bool read = ReadWholeFile(path, &bytes, &error, 1u << 20);
        BinaryReader archive(bytes);
        if (read && ReadFlightSetup(archive)) {
            source = FlightSetupSource::Loaded;
        } else {
            SetDefaultResults();
            if (read && bytes.empty()) {
                source = FlightSetupSource::Defaults;
            } else {
                source = FlightSetupSource::Unreadable;
                const std::string reason =
                    read ? "it holds " + std::to_string(bytes.size()) + " of " +
                               std::to_string(kFlightSetupRecordBytes) + " bytes"
                         : error;
                Notifier().ShowMessage("The saved results in " + path.filename().string() +
                                           " cannot be read (" + reason +
                                           ").\nThe default results are shown until the next "
                                           "calculation.",
                                       "Warning", MessageIcon::Warning, MessageButtons::Ok);
            }
        }
    }
    SetStartupValues();
    return source;
}

bool SaveFlightSetup(const std::filesystem::path& path, std::string* error) {
    BinaryWriter archive;
    StoreFlightSetup(archive);
    std::string bytes = archive.bytes();
    // Bytes after the record belong to someone else: keep them.
    std::string existing, readError;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && ReadWholeFile(path, &existing, &readError) &&
        existing.size() > kFlightSetupRecordBytes) {
        bytes.append(existing, kFlightSetupRecordBytes, std::string::npos);
    }
    return WriteFileAtomically(path, bytes, error);
}

bool CanWriteFlightSetup(const std::filesystem::path& path, std::string* error) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        if (error)
            *error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && access(path.c_str(), W_OK) != 0) {
        if (error)
            *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace orvane
