/*
 * Hands reading and writing of the saved results to the flight setup functions, and clears the
 * modified flag only after a save has succeeded.
 */
#include "orvane_doc.h"

#include "files/flight_setup_file.h"

void COrvaneDoc::Serialize(orvane::BinaryWriter& archive) {
    orvane::StoreFlightSetup(archive);
}

bool COrvaneDoc::Serialize(orvane::BinaryReader& archive) {
    return orvane::ReadFlightSetup(archive);
}

bool COrvaneDoc::StoreResults(const std::filesystem::path& path, QString* error) {
    std::string reason;
    if (!orvane::SaveFlightSetup(path, &reason)) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}
