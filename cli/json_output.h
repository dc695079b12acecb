#pragma once
// JSON documents of the command line: built with the JSON library, always valid UTF-8.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "core/flight_data.h"
#include "core/prediction.h"
#include "files/atomic_file.h"

namespace orvane::cli {

using Json = nlohmann::ordered_json;

/// A float as the shortest decimal that reads back as the same float (0.1f -> 0.1, not
/// 0.100000001); null when it is not finite.
Json JsonFloat(float value);

/// A ground speed as set (450, not the band's float 450.00003), to a thousandth of a knot.
Json JsonSpeed(float kt);

/// {"available", "durationMin", "groundSpeedKt", "latDeg", "lonDeg", "startUtc"}.
Json OutageJson(const OutageRecord& record);

/// {"formed", "marginM", "protectionLevelM", "latDeg", "lonDeg", "utc", "satellitesUsed",
/// "passSpeedKt"}; only "formed": false when no protection level was formed.
Json MarginJson(const ProtectionMargin& margin);

/// The document as text, indented; bytes that are not valid UTF-8 (a file name, say) are
/// replaced by U+FFFD so that the text is always valid JSON.
std::string JsonText(const Json& document);

/// Writes the document atomically to path, or to standard output for "-". False with the
/// reason on failure.
bool WriteJson(const std::string& path, const Json& document, std::string* error);

/// --json: the document to standard output at once for "-", else staged in outputs with the
/// command's other files (written all or none at its commit).
void OutputJson(const std::string& path, const Json& document, FileGroup& outputs);

}  // namespace orvane::cli
