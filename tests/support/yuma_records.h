/*
 * Builds almanac text from field values held as strings, so a test can alter one field, or put
 * malformed text in it, and leave the rest valid. Prn picks a satellite, Record lays out one
 * block, and Records joins several.
 */
#pragma once
// YUMA almanac records written as the published files lay them out, for the tests.

#include <initializer_list>
#include <string>

namespace orvane::testing {

struct RecordValues {
    std::string id = "01";
    std::string health = "000";
    std::string eccentricity = "0.1882553101E-002";
    // 147456 is 36 x 4096, so KeplerPosition's rounding leaves it unchanged.
    std::string toa = "147456.0000";
    std::string inclination = "0.9570146609";
    std::string rate = "-0.8011762293E-008";
    std::string sqrtA = "5153.545410";
    std::string rightAscension = "0.1283903720E+000";
    std::string perigee = "0.173181038";
    std::string meanAnomaly = "0.3661083337E+000";
    std::string af0 = "0.1945495605E-003";
    std::string af1 = "-0.1091393642E-010";
    std::string week = "384";
};

inline std::string Record(const RecordValues& v, const std::string& eol = "\n") {
    return "******** Week 384 almanac for PRN-" + v.id + " ********" + eol +
           "ID:                         " + v.id + eol + "Health:                     " + v.health +
           eol + "Eccentricity:               " + v.eccentricity + eol +
           "Time of Applicability(s):  " + v.toa + eol +
           "Orbital Inclination(rad):   " + v.inclination + eol +
           "Rate of Right Ascen(r/s):  " + v.rate + eol + "SQRT(A)  (m 1/2):           " + v.sqrtA +
           eol + "Right Ascen at Week(rad):   " + v.rightAscension + eol +
           "Argument of Perigee(rad):   " + v.perigee + eol +
           "Mean Anom(rad):             " + v.meanAnomaly + eol +
           "Af0(s):                     " + v.af0 + eol + "Af1(s/s):                  " + v.af1 +
           eol + "week:                        " + v.week + eol;
}

// Only the id differs from the defaults, padded to two digits: 7 gives "07", 12 gives "12".
inline RecordValues Prn(int prn) {
    RecordValues v;
    v.id = (prn < 10 ? "0" : "") + std::to_string(prn);
    return v;
}

inline std::string Records(std::initializer_list<RecordValues> records) {
    std::string text;
    for (const auto& r : records) {
        // The extra newline leaves a blank line after each record, the last included; an empty
        // list gives empty text.
        text += Record(r) + "\n";
    }
    return text;
}

}  // namespace orvane::testing
