#pragma once
// The document: the saved results file. It holds no data of its own; the results are the
// shared flight data.

#include <QString>
#include <filesystem>

#include "files/binary_archive.h"

class COrvaneDoc {
public:
    /// Writes the last results and the Route Space in the file's record order.
    void Serialize(orvane::BinaryWriter& archive);
    /// Reads them back; false (nothing changed) when the archive holds less than a record.
    bool Serialize(orvane::BinaryReader& archive);

    /// Stores the results into the saved results file by an atomic replace. False with the
    /// reason when it could not be written (the old file stays).
    bool StoreResults(const std::filesystem::path& path, QString* error);

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

private:
    bool m_modified = false;
};
