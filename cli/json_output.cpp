/*
 * Turns the program's floats and result records into JSON values, and whole documents into text on
 * standard output or in files. The record builders pass their floats through two small converters,
 * so a document carries short decimals, and null in place of NaN or infinity. Both output routes
 * take their text from the same serializer, so a document reads the same on the screen and in a
 * file. A path of "-" is written at once; other paths go through an atomic write or wait in the
 * caller's file group until it commits.
 */
#include "json_output.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "files/atomic_file.h"
#include "options.h"

namespace orvane::cli {

Json JsonFloat(float value) {
    if (!std::isfinite(value)) {
        return nullptr;
    }
    char text[32];
    // to_chars picks the shortest digits for a float but adds no terminator, which strtod needs.
    // Reading the digits back as a double keeps them short: widening 0.1f directly would print
    // 0.10000000149011612.
    const auto result = std::to_chars(text, text + sizeof text, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

Json JsonSpeed(float kt) {
    if (!std::isfinite(kt))
        return nullptr;
    // The band's speeds are whole or typed knots formed in float arithmetic (420.00003): the
    // speed a person set, to a thousandth of a knot.
    return std::round(double(kt) * 1000.0) / 1000.0;
}

Json OutageJson(const OutageRecord& record) {
    return Json{{"available", record.available != 0},
                {"durationMin", JsonFloat(record.durationMin)},
                {"groundSpeedKt", JsonSpeed(record.groundSpeedKt)},
                {"latDeg", JsonFloat(record.latDeg)},
                {"lonDeg", JsonFloat(record.lonDeg)},
                {"startUtc", IsoUtc(record.start)}};
}

Json MarginJson(const ProtectionMargin& margin) {
    if (!margin.formed) {
        return Json{{"formed", false}};
    }
    // The position is turned from radians to degrees in double and only then narrowed, so
    // JsonFloat finds short digits for it.
    return Json{{"formed", true},
                {"marginM", JsonFloat(margin.marginM)},
                {"protectionLevelM", JsonFloat(margin.protectionLevelM)},
                {"latDeg", JsonFloat(float(margin.position.latRad * kDegreesPerRadian))},
                {"lonDeg", JsonFloat(float(margin.position.lonRad * kDegreesPerRadian))},
                {"utc", IsoUtc(margin.when)},
                {"satellitesUsed", margin.satellitesUsed},
                {"passSpeedKt", JsonSpeed(margin.passSpeedKt)}};
}

std::string JsonText(const Json& document) {
    // The false leaves UTF-8 text unescaped; the replace handler matters because the library's
    // default is to throw on a bad byte.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteJson(const std::string& path, const Json& document, std::string* error) {
    const std::string text = JsonText(document);
    if (path == "-") {
        std::cout << text;
        std::cout.flush();
        return bool(std::cout);
    }
    return WriteFileAtomically(path, text, error);
}

void OutputJson(const std::string& path, const Json& document, FileGroup& outputs) {
    if (path == "-") {
        std::string unused;
        WriteJson(path, document, &unused);
    } else {
        outputs.Add(path, JsonText(document), "--json");
    }
}

}  // namespace orvane::cli
