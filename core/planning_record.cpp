/*
 * Turns a copied plan into the lines of a printable record, collected in reading order in one
 * vector. PlanningRecordLines goes through the inputs section by section and has the helpers above
 * it format values of the computed plan; where PlanDifferences names an input, the plan in use now
 * is formatted the same way beneath. Route legs, almanac age, band speeds and interference stays
 * are worked out afresh from the plan's inputs, not read from stored results.
 */
#include "core/planning_record.h"

#include <bit>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "base/iso_time.h"
#include "core/almanac_age.h"
#include "core/outage_window.h"
#include "core/prediction.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

constexpr double kMetresPerNm = 1852.0;
constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;
constexpr char kNowMark[] = "* Now: ";

// Runs snprintf twice, first without a buffer to learn the length, then to write. The size passed
// is one more than the string's because snprintf also stores a terminator, which lands on the
// string's own. A formatting error gives a negative length and so an empty string. Arguments pass
// through C varargs, so a std::string has to be handed over as c_str().
std::string Format(const char* format, auto... values) {
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// The letter carries the sign, so the number is printed without one: -33.5 with width 11 gives
// four spaces, then "33.5000 S". The width covers the number alone; the space and letter add two,
// which is how 11 and 12 fill the 13 and 14 character columns of RouteLines. Zero takes the
// positive letter.
std::string Hemisphere(double deg, char positive, char negative, int width) {
    return Format("%*.4f %c", width, deg < 0.0 ? -deg : deg, deg < 0.0 ? negative : positive);
}

// The pieces one after another. Appending, rather than adding a literal to a temporary string,
// keeps GCC 12 from a false overflow warning.
std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces)
        text.append(piece);
    return text;
}

double LegLengthNm(const RouteWaypoint& from, const RouteWaypoint& to) {
    // ComputeLeg takes radians and returns metres through the pointers, so units are converted on
    // both sides of the call. The course is not used here.
    float lengthM = 0.0f, courseRad = 0.0f;
    ComputeLeg(GeoPosition{double(from.latDeg) * kRadPerDeg, double(from.lonDeg) * kRadPerDeg},
               GeoPosition{double(to.latDeg) * kRadPerDeg, double(to.lonDeg) * kRadPerDeg},
               &lengthM, &courseRad);
    return double(lengthM) / kMetresPerNm;
}

std::string Digest(const std::string& sha256) {
    return sha256.empty() ? std::string("the file cannot be read") : sha256;
}

std::string PrnList(uint32_t mask) {
    std::string list;
    for (int prn = 1; prn <= 32; ++prn) {
        // Bit prn - 1 stands for a satellite: mask 5 gives "1, 3", and bit 31 is PRN 32.
        if (!((mask >> (prn - 1)) & 1u))
            continue;
        if (!list.empty())
            list.append(", ");
        list.append(std::to_string(prn));
    }
    return list.empty() ? std::string("none") : list;
}

// Satellites the almanac lists as unhealthy, and those the user removed.
uint32_t UnhealthyPrns(const PlanCopy& plan) {
    uint32_t mask = 0;
    // The table is indexed by PRN, so entries 1 to 32 need a size of 33. With another size the
    // loop does not start and the mask stays 0, which prints as "none".
    for (int prn = 1; prn <= 32 && plan.almanac.size() == 33; ++prn) {
        const uint8_t health = plan.almanac[size_t(prn)].health;
        // Entries marked kHealthDeselected do not count as unhealthy; satellites removed for the
        // run are printed from the stamp's removedPrns on their own line.
        if (((plan.listedPrns >> (prn - 1)) & 1u) && health != 0 && health != kHealthDeselected)
            mask |= 1u << (prn - 1);
    }
    return mask;
}

// Uses the same band functions as Predict, so the list follows the speeds of a run without an
// explicit speed list. A planned 130 kt gives 30, 50 and so on to 230; a band without passes gives
// an empty string.
std::string SpeedsFlown(float plannedSpeedKt) {
    const SpeedBand band = SpeedBandFor(plannedSpeedKt);
    std::string speeds;
    for (int32_t p = 0; p < band.expectedPasses; ++p)
        speeds.append(p ? ", " : "").append(Format("%g", double(PassSpeedKt(band, p))));
    return speeds;
}

void RouteLines(const PlanCopy& plan, std::vector<std::string>* lines) {
    lines->push_back(Format("  %-5s  %-5s  %13s  %14s  %10s  %10s", "Ident", "Type", "Latitude",
                            "Longitude", "Leg (NM)", "Total (NM)"));
    double totalNm = 0.0;
    for (size_t i = 0; i < plan.route.size(); ++i) {
        const RouteWaypoint& w = plan.route[i];
        std::string leg = "", total = "";
        if (i > 0) {
            const double nm = LegLengthNm(plan.route[i - 1], w);
            // The total adds unrounded legs, so it can differ from the sum of the printed ones:
            // two legs of 10.04 NM print as 10.0 each, with a total of 20.1.
            totalNm += nm;
            leg = Format("%.1f", nm);
            total = Format("%.1f", totalNm);
        }
        // Column widths repeat those of the heading line and have to change together with them.
        // The first waypoint has no leg before it, so its last two columns are padded blanks.
        lines->push_back(Format("  %-5s  %-5s  %s  %s  %10s  %10s", w.ident, w.type,
                                Hemisphere(w.latDeg, 'N', 'S', 11).c_str(),
                                Hemisphere(w.lonDeg, 'E', 'W', 12).c_str(), leg.c_str(),
                                total.c_str()));
    }
}

// A negative age means the almanac's time lies after the given moment: -2.5 prints as "applies in
// 2.5 days". The satellite count is the number of bits in listedPrns, whatever the health of those
// satellites.
std::string AlmanacLine(const PlanCopy& plan, const DateTime& at) {
    const double age = PlanAlmanacAgeDays(plan, at);
    return Format("Week %d, %s, %d satellites", plan.almanacWeek,
                  age >= 0.0 ? Format("%.1f days old", age).c_str()
                             : Format("applies in %.1f days", -age).c_str(),
                  std::popcount(plan.listedPrns));
}

}  // namespace

std::vector<std::string> PlanningRecordLines(const PlanCopy& computed, const RecordSources& sources,
                                             const PlanCopy* now) {
    const PlanStamp& s = computed.stamp;
    // Without a second plan this list is empty, so changed() returns false for every name. That is
    // what permits the blocks below to dereference now without testing it: do so only behind a
    // changed() that returned true.
    const std::vector<std::string> differ =
        now ? PlanDifferences(s, now->stamp) : std::vector<std::string>{};
    // Names are compared letter for letter with those PlanDifferences returns. A name spelt
    // differently here would raise no error; its "Now" line would simply not appear.
    const auto changed = [&differ](std::string_view input) {
        for (const std::string& d : differ)
            if (d == input)
                return true;
        return false;
    };
    std::vector<std::string> lines;
    lines.push_back("PLANNING RECORD");
    lines.push_back(
        Join({"Made ", FormatIsoUtc(sources.madeAt), " by Orvane ", sources.programVersion}));
    lines.push_back("The inputs the results were calculated from.");
    if (!differ.empty())
        lines.push_back("Lines marked * give an input in use now that differs from the results'.");
    lines.push_back("");

    lines.push_back("Route file:   " + s.routeFile);
    lines.push_back("  SHA-256:    " + Digest(s.routeSha256));
    RouteLines(computed, &lines);
    if (changed("route")) {
        lines.push_back(Join({kNowMark, "route file ", now->stamp.routeFile}));
        lines.push_back("         SHA-256 " + Digest(now->stamp.routeSha256));
        RouteLines(*now, &lines);
    }
    lines.push_back("");

    lines.push_back("Almanac file: " + s.almanacFile);
    lines.push_back("  SHA-256:    " + Digest(s.almanacSha256));
    // Both almanac ages are taken at madeAt, the moment of the record and not the departure, so
    // the line for the plan in use now can be compared directly with this one.
    lines.push_back("  " + AlmanacLine(computed, sources.madeAt));
    if (changed("almanac")) {
        lines.push_back(Join({kNowMark, "almanac file ", now->stamp.almanacFile}));
        lines.push_back("         SHA-256 " + Digest(now->stamp.almanacSha256));
        lines.push_back("         " + AlmanacLine(*now, sources.madeAt));
    }
    lines.push_back("Satellites removed for the whole run: " + PrnList(s.removedPrns));
    if (changed("satellites removed"))
        lines.push_back(Join({kNowMark, "removed ", PrnList(now->stamp.removedPrns)}));
    lines.push_back("Unhealthy in the almanac:             " + PrnList(UnhealthyPrns(computed)));
    lines.push_back("");

    lines.push_back("Outage windows:");
    if (computed.windows.empty())
        lines.push_back("  none");
    for (const OutageWindow& w : computed.windows)
        lines.push_back(Join({"  ", DescribeOutageWindow(w)}));
    if (changed("outage windows")) {
        lines.push_back(Join({kNowMark, "outage windows"}));
        if (now->windows.empty())
            lines.push_back("         none");
        for (const OutageWindow& w : now->windows)
            lines.push_back(Join({"         ", DescribeOutageWindow(w)}));
    }
    lines.push_back("");

    // The section also appears when the results had no areas but the areas now differ, as the
    // change is shown only inside it.
    if (!computed.areas.empty() || changed("interference areas")) {
        lines.push_back(Join({"GNSS interference areas, tested at ", LevelText(s.cruiseLevelFt),
                              s.interferenceCounts ? ", counted as FDE and GPS outages:"
                                                   : ", reported beside the verdicts:"}));
        if (computed.areas.empty())
            lines.push_back("  none");
        for (const InterferenceArea& a : computed.areas)
            lines.push_back(Join({"  ", a.label, ": ", DescribeInterferenceArea(a)}));
        const PredictionInputs inputs = computed.Inputs();
        // The stays are computed again from the plan's inputs and folded with NoteStay, the same
        // call Predict makes for each stay, so the verdict line below rests on every stay listed.
        const std::vector<AreaCrossing> stays = InterferenceStays(inputs);
        InterferenceExposure exposure;
        for (const AreaCrossing& c : stays) {
            NoteStay(&exposure, c);
            // The area number of a stay is an index into the areas the stays were computed from,
            // so the label has to come from computed and not from now.
            lines.push_back(Join({"  ", computed.areas[size_t(c.area)].label, " at ",
                                  Format("%g", double(c.speedKt)), " kt: in ",
                                  FormatIsoUtc(c.enter), ", out ", FormatIsoUtc(c.leave), ", ",
                                  Format("%lld s", static_cast<long long>(c.seconds))}));
        }
        // Comes after the loop because the exposure is complete only then. It is printed even when
        // no pass entered an area.
        if (!computed.areas.empty())
            lines.push_back(Join({"  ", InterferenceVerdictLine(computed.areas, exposure)}));
        // Areas, level and counting share one block: a change in one of them prints all three as
        // they are now. Stays are not worked out for the current plan.
        if (changed("interference areas") || changed("cruise level") ||
            changed("interference counted")) {
            lines.push_back(Join({kNowMark, "tested at ", LevelText(now->stamp.cruiseLevelFt),
                                  now->stamp.interferenceCounts ? ", counted" : ", beside"}));
            if (now->areas.empty())
                lines.push_back("         none");
            for (const InterferenceArea& a : now->areas)
                lines.push_back(Join({"         ", a.label, ": ", DescribeInterferenceArea(a)}));
        }
        lines.push_back("");
    }

    lines.push_back(
        Join({"Maximum allowed outage: ", Format("%g", double(s.maxAllowedOutageMin)), " min"}));
    if (changed("maximum allowed outage"))
        lines.push_back(
            Join({kNowMark, Format("%g", double(now->stamp.maxAllowedOutageMin)), " min allowed"}));
    lines.push_back(Join({"Receiver:               ", DescribeReceiver(s.receiver)}));
    if (changed("receiver settings"))
        lines.push_back(Join({kNowMark, DescribeReceiver(now->stamp.receiver)}));
    lines.push_back(
        Join({"Planned ground speed:   ", Format("%g", double(s.plannedSpeedKt)), " kt"}));
    lines.push_back(Join({"Speeds flown:           ", SpeedsFlown(s.plannedSpeedKt), " kt"}));
    // The flown speeds derive from the planned one, so both are restated: a change from 450 to 430
    // kt moves the band from 350-550 to 330-530.
    if (changed("planned speed"))
        lines.push_back(Join({kNowMark, "planned ", Format("%g", double(now->stamp.plannedSpeedKt)),
                              " kt, flown ", SpeedsFlown(now->stamp.plannedSpeedKt), " kt"}));
    lines.push_back(Join({"Results calculated for departure ", FormatIsoUtc(s.departure),
                          " at a planned ", Format("%g", double(s.plannedSpeedKt)), " kt"}));
    if (changed("departure"))
        lines.push_back(Join({kNowMark, "departure ", FormatIsoUtc(now->stamp.departure)}));
    return lines;
}

}  // namespace orvane
