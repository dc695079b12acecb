// orvane batch: a day's flights from one CSV file, on every core.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/clock.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "core/report.h"
#include "files/atomic_file.h"
#include "files/outage_file.h"
#include "files/route_file.h"
#include "formats/csv.h"
#include "files/nat_track_plans.h"
#include "formats/nat_tracks.h"
#include "dispatch_recording.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

// Predicts a list of flights from one CSV file and gives each a GO or STOP, a refusal with its
// reason, and where asked the earliest later GO. RunBatch loads the shared plan files and the
// optional tracks and waypoints, and ReadFlights turns each record into a Flight with its own copy
// of the plan, its route and its outage ledger. The usable flights are predicted together by
// PredictMany, and those that stop and have a window are then searched one after another. A
// non-empty refused string takes a row out of the computing but keeps it in the text, CSV and
// JSON. The prediction inputs point into the Flight objects, so the list must stay unchanged once
// they are built.
constexpr size_t kMaxFlightsBytes = 4u << 20;
// Counts the flights without the header record. ReadFlights refuses the whole file above it,
// before it reads any row.
constexpr size_t kMaxFlights = 2000;
// In minutes, the largest value a window cell may hold. With the 300 s step used by RunBatch, a
// full window is 720 * 60 / 300 + 1 = 145 departures.
constexpr double kMaxSearchWindowMin = 720.0;

// CLI11 fills these when the command line is parsed. Empty paths mean the option was not given,
// and "-" as flightsPath or jsonPath stands for standard input or output.
struct BatchArguments {
    PlanArguments plan;
    std::string flightsPath, tracksPath, waypointsPath;
    std::string jsonPath, csvPath, jobsText;
    bool strict = false;      // a track flown only in part is refused
    bool allowPaths = false;  // route files anywhere, not only in the CSV's folder
};

// What decides how a row's route cell is read.
struct RouteRules {
    std::filesystem::path folder;  // the CSV's folder
    bool strict = false;
    bool allowPaths = false;
};

// The columns a flights file may have.
constexpr const char* kColumns[] = {"flight", "route",   "departure", "speed",
                                    "max_outage", "exclude", "window"};

// One row of the flights file, read and checked; refused carries why (the row is not run).
// Each row runs as `orvane predict --route ROUTE` with the same options would: plan is the
// batch's plan with the row's route, speed, limit and satellites, and the ledger beside the
// row's route file.
struct Flight {
    // Taken from the reader's line number and not from the index in the list, so a message leads
    // straight to the place in the file.
    int row = 0;  // the record's line in the file
    std::string id, routeText;
    // Empty means the row is usable. The steps in ReadFlights test it before they go on, so the
    // first reason found is the one reported, and RunBatch predicts only rows in which it is still
    // empty.
    std::string refused;
    // A copy and not a reference, because the row changes its limit, exclusions, route path and
    // ledger without touching the batch's plan or the other rows.
    PlanArguments plan;
    bool routeFile = false;  // the route is a file (else flight-plan text or a track)
    std::vector<RouteWaypoint> waypoints;
    std::vector<SatelliteOutage> outages;  // the row's ledger's active windows
    // Not owned: it points into the track message held by RunBatch, which outlives the flights.
    // Null for a route given as a file or as flight-plan text.
    const NatTrack* track = nullptr;       // a NAT:A route's track
    std::vector<std::string> trackNotes;   // where the track is entered, points left out
    std::optional<int32_t> to30WS;         // on a track: from its first point to 30W
    // Holds the cell's time at first. PlaceTrackRow moves it back from the crossing of 30W to the
    // entry of the track, so code that runs after ReadRoute sees the entry time, and adding to30WS
    // gives back the time as it was written.
    DateTime departure;                    // the time at the route's first point
    float speedKt = 0.0f;
    float maxOutageMin = 0.0f;
    // One bit per satellite, PRN n at bit n - 1: PRN 3 sets the value 4 and PRN 32 the top bit. It
    // joins the batch's exclusions with those of the row.
    uint32_t excluded = 0;
    int64_t windowMin = 0;
    std::string departureNote;  // a departure far from now
    std::string searchNote;     // why the search for a GO stopped short
    PredictionResults results;
    WindowScan search;  // only when STOP with a window
    // An index into search.departures, not a time. It is -1 when no GO was found or no search was
    // made, so it must be tested before it is used as an index.
    int32_t earliestGo = -1;
};

// Strips blanks and tabs at both ends. For " X12\t" the first kept position is 1 and the last is
// 3, so 3 - 1 + 1 = 3 characters are returned. Text that is all blanks is caught first and gives
// an empty string, because there is then no last position to count from.
std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A route file named by a row: relative to the CSV's folder, as written when that is here.
std::string RowPath(const std::filesystem::path& folder, const std::string& text) {
    const std::filesystem::path given(text);
    // In these cases the cell is returned untouched, so messages show the path just as it was
    // typed. Otherwise the folder is put in front: "day" and "r/one.csv" give "day/r/one.csv".
    if (folder.empty() || folder == "." || given.is_absolute())
        return text;
    return (folder / given).string();
}

// Why a row may not read the file it names, or empty. A flights file can come from someone
// else: its route cells name files in its folder or below it, never elsewhere, so that a row
// cannot make the batch read, and copy into its outputs, a file it was never meant to see.
std::string OutsideFolder(const RouteRules& rules, const std::string& text) {
    if (rules.allowPaths || PathStaysInFolder(rules.folder, text))
        return {};
    return "\"" + text +
           "\" is not a file in the flights file's folder or below it (give --allow-paths to read "
           "route files elsewhere)";
}

// "A1230 ... : the track is flown from 57/20": what a row on a track must say, as tracks says.
bool PlaceTrackRow(const RouteImport& import, const NatTrack& track, const NamedPoints& named,
                   const RouteRules& rules, Flight* f) {
    std::vector<std::string> leftOut;
    // rfind with position 0 matches only at the start, so this is a prefix test. Notes that begin
    // with "track " are the ones that tell of points left out; they decide the --strict refusal
    // and are repeated under the row.
    for (const std::string& n : import.notes) {
        if (n.rfind("track ", 0) == 0)
            leftOut.push_back(n);
    }
    if (rules.strict && !leftOut.empty()) {
        f->refused = leftOut.front() + " (--strict refuses a track flown only in part; give "
                                       "--waypoints with the list that places it)";
        return false;
    }
    std::string entry = "its first point";
    // Finds the point where the flight really joins the track: the first that is either a plain
    // position or a name present in the waypoint list. The result is used only in the notes, while
    // the geometry comes from the waypoints already placed.
    for (const NatTrackPoint& p : track.points) {
        if (!p.named || named.count(p.text)) {
            entry = p.text;
            break;
        }
    }
    // The row's time is the track's own time, that of crossing 30W (as tracks scans it): the
    // flight enters the track as long before as the planned speed takes it to 30W, whatever
    // points before 30W could be placed.
    const DateTime rowTime = f->departure;
    if (const std::optional<int32_t> to30W = SecondsTo30W(f->waypoints, f->speedKt)) {
        // Both ends of the validity count as inside, because only a negative difference refuses: a
        // crossing exactly at validFrom gives 0 and passes. The test uses the time at 30W and must
        // come before the departure is moved.
        if (SecondsBetween(track.validFrom, rowTime) < 0 ||
            SecondsBetween(rowTime, track.validTo) < 0) {
            f->refused = "30W at " + IsoUtc(rowTime) + " is outside track " + track.id +
                         "'s validity " + IsoUtc(track.validFrom) + " to " +
                         IsoUtc(track.validTo) + " (on a track the departure column is the time "
                                                 "at 30W)";
            return false;
        }
        // A row time of 14:00:00 with 5025 s to 30W gives an entry at 12:36:15. The offset is
        // stored next to it so that FlightLine can show times at 30W again. The note below splits
        // the same 5025 s into 1 h 23 min 45 s.
        f->departure = AddSeconds(rowTime, -*to30W);
        f->to30WS = *to30W;
        char text[200];
        std::snprintf(text, sizeof text,
                      "track %s: 30W at %s; entered at %s at %s, %d h %02d min %02d s before, "
                      "at %.0f kt",
                      track.id.c_str(), IsoUtc(rowTime).c_str(), entry.c_str(),
                      IsoUtc(f->departure).c_str(), *to30W / 3600, *to30W / 60 % 60, *to30W % 60,
                      double(f->speedKt));
        f->trackNotes.push_back(text);
    } else {
        // Without a crossing of 30W there is nothing to count back from, so the departure stays as
        // read and to30WS stays empty. The note tells the reader that the time has this other
        // meaning.
        f->trackNotes.push_back("track " + track.id +
                                " does not reach 30W: the row's time is that of entering it at " +
                                entry);
    }
    f->trackNotes.insert(f->trackNotes.end(), leftOut.begin(), leftOut.end());
    return true;
}

// Tries three readings of the cell in a fixed order: a track for text beginning "NAT:", a file for
// text without a blank that has a slash or names something that exists, and flight-plan text for
// the rest. On success the waypoints are filled; on failure it returns false with refused set and
// no waypoints kept. ReadFlights relies on refused and does not look at the return value.
bool ReadRoute(const std::string& text, const RouteRules& rules, const NatMessage* tracks,
               const NamedPoints& named, const AmbiguousPoints& ambiguous, Flight* f) {
    const std::filesystem::path& folder = rules.folder;
    RouteImport import;
    if (text.rfind("NAT:", 0) == 0) {
        if (!tracks) {
            f->refused = "\"" + text + "\" needs --tracks MESSAGE";
            return false;
        }
        const std::string id = text.substr(4);
        const NatTrack* track = nullptr;
        // The identifier must match exactly, case included. The loop runs to the end, so if the
        // message repeats an identifier, the last track with it is taken.
        for (const NatTrack& t : tracks->tracks) {
            if (t.id == id)
                track = &t;
        }
        if (!track) {
            f->refused = "the track message has no track " + id;
            return false;
        }
        import = NatTrackRoute(*track, named);
        f->track = track;
    } else if (text.find(' ') == std::string::npos &&
               (text.find('/') != std::string::npos ||
                ProbePath(RowPath(folder, text)).kind != PathKind::Missing)) {
        // A name with a folder in it, or anything there by that name, is a route file: it is
        // read only inside the flights file's folder, and whatever it holds, a file that is
        // refused is named, never quoted.
        const std::string path = RowPath(folder, text);
        const PathProbe probe = ProbePath(path);
        if (probe.kind == PathKind::Unusable) {
            f->refused = probe.reason;
            return false;
        }
        // Stands before the file is opened and before the test for a missing one. A name that
        // leads out of the folder is therefore refused for that reason, even when there is no file
        // there.
        if (const std::string outside = OutsideFolder(rules, text); !outside.empty()) {
            f->refused = outside;
            return false;
        }
        if (probe.kind != PathKind::File) {
            f->refused = probe.kind == PathKind::Missing ? "no route file " + path : probe.reason;
            return false;
        }
        const RouteReadResult read = ReadRouteFile(path);
        if (!read.ok) {
            f->refused = text + ": " + read.error;
            return false;
        }
        for (const RouteRow& row : read.rows)
            f->waypoints.push_back(row.waypoint);
        // Setting routePath is what makes LoadRouteLedger look for the ledger beside this row's
        // own file, and routeFile makes PredictJson keep the file's entry. Returning here skips
        // RouteAsFiled, since the points have just been read from a file and already have its
        // rounding.
        f->routeFile = true;
        f->plan.routePath = path;
        return true;
    } else {
        import = ImportFlightPlanRoute(text, named, &ambiguous);
        // A single word with a dot that is not valid route text is most likely a mistyped file
        // name. For "one.csv" with no such file, "no route file" helps more than an error about
        // route syntax would.
        if (!import.ok && text.find(' ') == std::string::npos &&
            text.find('.') != std::string::npos) {
            f->refused = "no route file " + RowPath(folder, text);
            return false;
        }
    }
    if (!import.ok) {
        f->refused = "route: " + import.error;
        return false;
    }
    // As the route file would hold it: the same rounding as a route written and read back.
    const RouteReadResult read = RouteAsFiled(import.points);
    if (!read.ok) {
        f->refused = "route: " + read.error;
        return false;
    }
    for (const RouteRow& row : read.rows)
        f->waypoints.push_back(row.waypoint);
    // Runs only after the waypoints are filled, because the time to 30W is worked out from them
    // and the speed. If the track is refused they are cleared again, so a refused row keeps no
    // half-made route.
    if (f->track && !PlaceTrackRow(import, *f->track, named, rules, f)) {
        f->waypoints.clear();
        return false;
    }
    return true;
}

// Problems are reported at two levels. A fault in the header or in the number of records sets
// *error and returns an empty list, which ends the batch; a fault in one record sets that row's
// refused and the others go on. The caller must pass an empty error string, because it takes any
// text in it as failure.
std::vector<Flight> ReadFlights(const CsvReading& csv, const RouteRules& rules,
                                const NatMessage* tracks, const NamedPoints& named,
                                const AmbiguousPoints& ambiguous, const PlanArguments& plan,
                                std::string* error) {
    std::vector<Flight> flights;
    if (csv.records.empty()) {
        *error = "the file has no header";
        return flights;
    }
    // Maps each column's name to its position, so the columns may stand in any order. Names are
    // trimmed and lowered first, so "Speed" and " speed" are the same column, and giving both
    // counts as a duplicate.
    std::map<std::string, size_t> column;
    std::string known;
    for (const char* name : kColumns)
        known += (known.empty() ? "" : ", ") + std::string(name);
    const std::vector<std::string>& header = csv.records[0].fields;
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string name = Lower(Trimmed(header[i]));
        if (std::find(std::begin(kColumns), std::end(kColumns), name) == std::end(kColumns)) {
            *error = "the header's column \"" + header[i] +
                     "\" is not one Orvane knows (" + known + ")";
            return flights;
        }
        if (column.count(name)) {
            *error = "the header names the column \"" + name + "\" twice";
            return flights;
        }
        column[name] = i;
    }
    for (const char* needed : {"flight", "route", "departure"}) {
        if (!column.count(needed)) {
            *error = std::string("the header has no \"") + needed + "\" column (" + known + ")";
            return flights;
        }
    }
    if (csv.records.size() < 2) {
        *error = "the file lists no flights under its header";
        return flights;
    }
    if (csv.records.size() - 1 > kMaxFlights) {
        *error = "more than " + std::to_string(kMaxFlights) + " flights";
        return flights;
    }
    for (size_t r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& record = csv.records[r];
        Flight f;
        f.row = record.line;
        f.plan = plan;
        // Gives an empty string both for a column the header lacks and for a cell past the end of
        // a short record. Optional cells left off the end of a row therefore take their defaults,
        // while a missing route or departure is refused below.
        const auto field = [&](const char* name) -> std::string {
            const auto it = column.find(name);
            return it == column.end() || it->second >= record.fields.size()
                       ? std::string()
                       : Trimmed(record.fields[it->second]);
        };
        f.id = field("flight");
        f.routeText = field("route");
        std::string why;
        // Starts from the limit of the batch, and only a max_outage cell with a value replaces it.
        // The same goes for the exclusions below, except that a row's satellites are added to the
        // batch's and cannot take any away.
        f.maxOutageMin = g_flight.maxAllowedOutageMin;
        for (int prn : plan.excluded)
            f.excluded |= 1u << (prn - 1);
        // Declared outside the chain because the conditions below assign to them. The chain stops
        // at the first refusal, so speed is read only once the departure has proved valid, and the
        // final branch can rely on both having a value.
        std::optional<DateTime> departure;
        std::optional<double> speed;
        if (record.fields.size() > header.size()) {
            // A field more than the header names would shift every value after it.
            f.refused = "it has " + std::to_string(record.fields.size()) +
                        " fields where the header names " + std::to_string(header.size()) +
                        " (a list goes in one field: 3;7;17, or quoted \"3,7,17\")";
        } else if (f.id.empty()) {
            f.refused = "no flight identifier";
        } else if (f.routeText.empty()) {
            f.refused = "no route";
        } else if (departure = ParseUtcDateTime(field("departure"), &why); !departure) {
            f.refused = "departure: " + why;
        } else if (speed = field("speed").empty()
                               ? std::optional<double>(double(plan.speedKt))
                               : ParseNumber(field("speed"), kMinPlannedSpeedKt,
                                             kMaxPlannedSpeedKt, &why);
                   !speed) {
            f.refused = "speed: " + why;
        } else {
            f.departure = *departure;
            f.speedKt = float(*speed);
            if (!field("max_outage").empty()) {
                const auto limit = ParseNumber(field("max_outage"), 0.0, 1440.0, &why);
                if (!limit) {
                    f.refused = "max_outage: " + why;
                } else {
                    // The plan is changed along with the row's own number, recorded as if
                    // --max-outage had been given, because PredictJson builds its document from
                    // the plan.
                    f.maxOutageMin = float(*limit);
                    f.plan.maxOutageGiven = true;
                    f.plan.maxOutageMin = f.maxOutageMin;
                    f.plan.maxOutageFrom = "--max-outage";
                }
            }
            if (f.refused.empty() && !field("exclude").empty()) {
                // "3;7;17", "3 7 17" (blanks in any number), "3, 7": a blank is a separator
                // only where no other one is.
                std::string list;
                const std::string given = field("exclude");
                // Brings each accepted form to a comma list. In "3 ; 7" the blank after 3 is kept
                // for the moment, the semicolon turns into a comma that overwrites it, and the
                // blank after the comma is dropped, which leaves "3,7". In "3  7" the second blank
                // is dropped and the one left becomes the comma in the replace below. Doubled
                // commas are kept, so that ParsePrnList gets to judge them.
                for (size_t i = 0; i < given.size(); ++i) {
                    const char c = given[i] == '\t' ? ' ' : given[i] == ';' ? ',' : given[i];
                    if (c != ' ') {
                        if (c == ',' && !list.empty() && list.back() == ' ')
                            list.back() = ',';
                        else
                            list += c;
                    } else if (!list.empty() && list.back() != ' ' && list.back() != ',') {
                        list += ' ';
                    }
                }
                std::replace(list.begin(), list.end(), ' ', ',');
                const auto prns = ParsePrnList(list, &why);
                if (!prns) {
                    f.refused = "exclude: " + why;
                } else {
                    for (int prn : *prns)
                        f.excluded |= 1u << (prn - 1);
                }
            }
            // Rebuilds the plan's list from the mask, which leaves it in ascending order and
            // without duplicates: 17 from the batch and "3;17" in the row give 3, 17. Prediction
            // uses the mask and the JSON document uses the plan, so both must describe the same
            // satellites.
            f.plan.excluded.clear();
            for (int prn = 1; prn <= 32; ++prn) {
                if ((f.excluded >> (prn - 1)) & 1u)
                    f.plan.excluded.push_back(prn);
            }
            // Fractions of a minute are cut off, so 89.9 becomes 89 and 0.5 becomes 0, which
            // counts as having no window at all.
            if (f.refused.empty() && !field("window").empty()) {
                const auto window = ParseNumber(field("window"), 0.0, kMaxSearchWindowMin, &why);
                if (!window)
                    f.refused = "window: " + why;
                else
                    f.windowMin = int64_t(*window);
            }
            if (f.refused.empty()) {
                f.refused = DepartureAlmanacRefusal(f.departure);
                f.departureNote = DepartureNote(f.departure);
            }
            if (f.refused.empty())
                ReadRoute(f.routeText, rules, tracks, named, ambiguous, &f);
            // The ledger beside the row's route file (or, for flight-plan text and tracks,
            // beside --route), with --outages and --outage on top, as predict reads it.
            if (f.refused.empty()) {
                std::string problem;
                // Must follow ReadRoute, which sets the plan's route path for a row that names a
                // file. A ledger that cannot be loaded refuses the row, because a prediction
                // without its outages could turn a STOP into a GO.
                if (LoadRouteLedger(f.plan, &problem) != kExitOk) {
                    f.refused = problem;
                    f.waypoints.clear();
                } else {
                    f.outages = ToSatelliteOutages(f.plan.windows);
                }
            }
        }
        flights.push_back(std::move(f));
    }
    return flights;
}

// Copies the shared inputs and replaces what the row decides. The waypoints and outages are passed
// as bare pointers into the Flight, so that object must outlive the result, and its vectors must
// not grow or be cleared meanwhile. Exclusions are merged with those already in base, not
// replaced.
PredictionInputs InputsOf(const PredictionInputs& base, const Flight& f) {
    PredictionInputs in = base;
    in.waypoints = f.waypoints.data();
    in.waypointCount = int32_t(f.waypoints.size());
    in.departure = f.departure;
    in.plannedSpeedKt = f.speedKt;
    in.maxAllowedOutageMin = f.maxOutageMin;
    in.excludedPrns |= f.excluded;
    in.outages = f.outages.data();
    in.outageCount = int32_t(f.outages.size());
    return in;
}

// What `orvane predict --json` writes for the row's inputs; a route that is not a file is named
// as the row gives it.
Json PredictJson(const Flight& f) {
    Json document = PredictDocument(f.plan, f.results, f.departure, int32_t(f.waypoints.size()),
                                    f.speedKt, f.maxOutageMin, f.departureNote);
    // The plan still carries the batch's route path for such a row, so the route entry is replaced
    // with the text of the cell. The ledger named here is found from that path, which is where
    // LoadRouteLedger looked as well.
    if (!f.routeFile) {
        document["inputs"]["route"] = {{"given", f.routeText},
                                       {"waypoints", f.waypoints.size()},
                                       {"ledger", OutageFileFor(f.plan.routePath).string()}};
    }
    return document;
}

std::string FlightLine(const Flight& f) {
    std::ostringstream out;
    // A track row is told by its time at 30W, as it was given; its entry is in its notes.
    const auto asGiven = [&](const DateTime& entry) {
        // Adds back what PlaceTrackRow took off: an entry at 12:36:15 with 5025 s to 30W is shown
        // as 30W 14:00:00. Departures found by the search are entry times too, so they go through
        // the same function.
        return f.to30WS ? "30W " + IsoUtc(AddSeconds(entry, *f.to30WS)) : IsoUtc(entry);
    };
    out << f.id << " (row " << f.row << ", " << asGiven(f.departure) << ", " << Num(f.speedKt)
        << " kt): ";
    const PredictionResults& r = f.results;
    out << FunctionName() << " " << (r.fde.available ? "GO" : "STOP") << ", GPS "
        << (r.gps.available ? "available" : "not available");
    if (r.fde.durationMin > 0.0f)
        out << "; longest " << FunctionName() << " outage " << Num(r.fde.durationMin)
            << " min from "
            << IsoUtc(r.fde.start) << " at " << PositionText(r.fde.latDeg, r.fde.lonDeg) << ", "
            << Num(std::round(r.fde.groundSpeedKt)) << " kt";
    // Tells apart three outcomes: no search was asked for, a search found nothing, or a search
    // found a departure. The search note is added in each case if there is one, since a shortened
    // window explains why nothing was found.
    if (!IsGo(r)) {
        if (f.windowMin <= 0)
            out << "; no window to search for a GO";
        else if (f.earliestGo < 0)
            out << "; no GO within " << f.windowMin << " min";
        else
            out << "; earliest GO " << asGiven(f.search.departures[size_t(f.earliestGo)]);
        if (!f.searchNote.empty())
            out << " (" << f.searchNote << ")";
    }
    out << "; limit " << MaxAllowedOutageText(f.maxOutageMin);
    for (const std::string& note : f.trackNotes)
        out << "\n  " << note;
    if (!f.departureNote.empty())
        out << "\n  " << f.departureNote;
    // The whole text passes through TerminalText, because the identifier and the notes can hold
    // text taken from the input files.
    return TerminalText(out.str());
}

// Anything wrong with the shared inputs ends the run before a flight is computed, whereas a bad
// row only refuses itself and shows in the exit status at the end. The order matters: the plan
// files are loaded before ReadFlights copies the plan into the rows, and the rows are complete
// before the inputs that point into them are built.
int RunBatch(BatchArguments& a) {
    std::string error;
    if (const int status = CheckPlanValues(a.plan); status != kExitOk)
        return status;
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs))
        return kExitUsage;
    std::string text;
    if (!ReadInput(a.flightsPath, kMaxFlightsBytes, &text, &error)) {
        Error(error);
        return kExitRoute;
    }
    const CsvReading csv = ReadCsv(text, true);
    if (!csv.ok) {
        Error(a.flightsPath + ": " + csv.error + "; nothing was computed");
        return kExitRoute;
    }
    // Lives until the end of the function, as each row on a track keeps a pointer into it. With no
    // --tracks it stays empty, and ReadFlights is given a null pointer, which refuses the NAT:
    // rows one by one.
    std::optional<NatMessage> tracks;
    if (!a.tracksPath.empty()) {
        std::string message;
        if (!ReadInput(a.tracksPath, 1u << 20, &message, &error)) {
            Error("--tracks: " + error);
            return kExitRoute;
        }
        tracks = ParseNatMessage(message, CurrentUtcDateTime());
        if (!tracks->ok) {
            Error(a.tracksPath + ": " + tracks->error + "; nothing was computed");
            return kExitRoute;
        }
    }
    NamedPoints named;
    AmbiguousPoints ambiguous;
    if (!a.waypointsPath.empty() && !ReadWaypointList(a.waypointsPath, &named, &ambiguous))
        return kExitRoute;
    // Each row brings its own route: the file --route names is read by no row (its folder
    // holds the ledger of rows given as text or tracks).
    a.plan.routeOptional = true;
    a.plan.readRoute = false;
    // Comes before ReadFlights because each row starts as a copy of this plan and is tested
    // against the almanac while it is being read.
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk)
        return status;

    // Standard input has no folder, so route files are then looked for in the current one. A bare
    // file name has an empty parent path, which is turned into "." just below for the same reason.
    const std::filesystem::path folder = a.flightsPath == "-"
                                             ? std::filesystem::path(".")
                                             : std::filesystem::path(a.flightsPath).parent_path();
    RouteRules rules;
    rules.folder = folder.empty() ? "." : folder;
    rules.strict = a.strict;
    rules.allowPaths = a.allowPaths;
    std::vector<Flight> flights = ReadFlights(csv, rules, tracks ? &*tracks : nullptr, named,
                                              ambiguous, a.plan, &error);
    if (!error.empty()) {
        Error(a.flightsPath + ": " + error + "; nothing was computed");
        return kExitRoute;
    }

    // Every usable flight on all cores; then, for each STOP with a window, its search.
    const PredictionInputs base = InputsFromFlightData();
    // inputs and usable run in step: inputs[k] belongs to flights[usable[k]]. With rows 0 and 2
    // usable and row 1 refused, usable is {0, 2} and inputs[1] is the third flight's. The results
    // come back in this order too.
    std::vector<PredictionInputs> inputs;
    std::vector<size_t> usable;
    for (size_t i = 0; i < flights.size(); ++i) {
        if (flights[i].refused.empty()) {
            usable.push_back(i);
            inputs.push_back(InputsOf(base, flights[i]));
        }
    }
    const std::vector<PredictionResults> results = PredictMany(inputs, jobs);
    for (size_t k = 0; k < usable.size(); ++k) {
        Flight& f = flights[usable[k]];
        f.results = results[k];
        // A search is made only for a STOP with a window. Rows skipped here keep earliestGo at -1,
        // which the outputs show as no time.
        if (IsGo(f.results) || f.windowMin <= 0)
            continue;
        DepartureWindow window;
        window.from = f.departure;
        window.to = AddSeconds(f.departure, f.windowMin * 60);
        window.stepS = 300;
        // The search stops where the almanac stops suiting the departure, as predict would
        // refuse the departures after it.
        for (DateTime at = window.from; SecondsBetween(at, window.to) >= 0;
             at = AddSeconds(at, window.stepS)) {
            // The window is cut to the step before the first one refused: with departures from
            // 10:00 every 5 minutes and a refusal at 10:35, it ends at 10:30. The note then
            // explains in the row's text why the search was shorter than asked for.
            if (!DepartureAlmanacRefusal(at).empty()) {
                window.to = AddSeconds(at, -window.stepS);
                f.searchNote = "the search stops at " + IsoUtc(window.to) +
                               ": the almanac does not suit later departures";
                break;
            }
        }
        // On a track the search ends where the flight would cross 30W after its validity.
        if (f.track) {
            if (const std::optional<int32_t> to30W = SecondsTo30W(f.waypoints, f.speedKt)) {
                const DateTime lastEntry = AddSeconds(f.track->validTo, -*to30W);
                // The validity is given for the crossing of 30W but the search runs over entry
                // times, so its end is moved back by the time to 30W. The window is only ever
                // shortened here, never extended.
                if (SecondsBetween(lastEntry, window.to) > 0)
                    window.to = lastEntry;
            }
        }
        // Uses the row's own inputs, so the search keeps its route, speed, exclusions and outages
        // and varies only the departure. Passing f.departure asks for the earliest GO at or after
        // the planned time.
        f.search = ScanDepartureWindow(inputs[k], window, f.departure, jobs);
        f.earliestGo = f.search.summary.earliestGoAtOrAfter;
    }

    // Each row falls into exactly one of the three counts, so they add up to flights.size().
    // refused is looked at first because a refused row has only default results, which say nothing
    // about the flight.
    int go = 0, stop = 0, refusedCount = 0;
    for (const Flight& f : flights) {
        if (!f.refused.empty())
            ++refusedCount;
        else if (IsGo(f.results))
            ++go;
        else
            ++stop;
    }
    // Rows are printed in the order of the file, refused ones in their place among the others. The
    // report is skipped for --json -, where standard output carries the document.
    if (a.jsonPath != "-") {
        for (const Flight& f : flights) {
            if (f.refused.empty())
                std::cout << FlightLine(f) << "\n";
            else
                std::cout << TerminalText((f.id.empty() ? "(no identifier)" : f.id) +
                                          " (row " + std::to_string(f.row) +
                                          "): refused: " + f.refused)
                          << "\n";
        }
        std::cout << "\n"
                  << flights.size() << (flights.size() == 1 ? " flight: " : " flights: ") << go
                  << " GO, " << stop << " STOP, " << refusedCount << " refused\n";
        if (const std::string receiver = ReceiverLine(a.plan); !receiver.empty())
            std::cout << receiver << "\n";
        // The windows of each ledger the rows used, each ledger once.
        std::map<std::string, std::bitset<kMaxOutageWindows>> applied;
        std::map<std::string, const OutageLedger*> ledgers;
        for (const Flight& f : flights) {
            if (!f.refused.empty())
                continue;
            // The ledger's path is the key, so rows that share a ledger share one entry. Their
            // applied windows are joined with OR, and a window that mattered to a single flight is
            // still listed. This relies on rows with the same path having numbered their windows
            // alike.
            const std::string where = OutageFileFor(f.plan.routePath).string();
            applied[where] |= f.results.outageApplied;
            ledgers[where] = &f.plan.ledger;
        }
        for (const auto& [where, ledger] : ledgers) {
            const std::string text = OutageWindowsText(*ledger, applied[where]);
            if (text.empty())
                continue;
            // The heading is needed only to tell several ledgers apart. One whose applied windows
            // give no text has already been passed over, so no heading stands without windows
            // under it.
            if (ledgers.size() > 1)
                std::cout << "Ledger " << where << ":\n";
            std::cout << text;
        }
        std::cout.flush();
    }
    FileGroup outputs;
    if (!a.csvPath.empty()) {
        std::string rows =
            "flight,row,departure_utc,speed_kt,verdict,fde_available,gps_available,"
            "fde_outage_min,fde_start_utc,fde_lat_deg,fde_lon_deg,earliest_go_utc,refused\n";
        for (const Flight& f : flights) {
            const PredictionResults& r = f.results;
            const bool ran = f.refused.empty();
            // A refused row keeps its line, with the computed cells blank and REFUSED as the
            // verdict, so that every line has the header's 13 columns. The identifier and the
            // reason go through SpreadsheetCsvField because they can hold text from the flights
            // file. For a track, the departure and the earliest GO are entry times, unlike the
            // times at 30W in the printed line.
            rows += SpreadsheetCsvField(f.id) + "," + std::to_string(f.row) + "," +
                    (ran ? IsoUtc(f.departure) : "") + "," + (ran ? Num(f.speedKt) : "") + "," +
                    (ran ? (IsGo(r) ? "GO" : "STOP") : "REFUSED") + "," +
                    (ran ? std::to_string(r.fde.available) : "") + "," +
                    (ran ? std::to_string(r.gps.available) : "") + "," +
                    (ran ? Num(r.fde.durationMin) : "") + "," +
                    (ran && r.fde.durationMin > 0 ? IsoUtc(r.fde.start) : "") + "," +
                    (ran && r.fde.durationMin > 0 ? Num(r.fde.latDeg) : "") + "," +
                    (ran && r.fde.durationMin > 0 ? Num(r.fde.lonDeg) : "") + "," +
                    (f.earliestGo >= 0 ? IsoUtc(f.search.departures[size_t(f.earliestGo)]) : "") +
                    "," + SpreadsheetCsvField(f.refused) + "\n";
        }
        outputs.Add(a.csvPath, rows, "--csv");
    }
    if (!a.jsonPath.empty()) {
        Json list = Json::array();
        for (const Flight& f : flights) {
            // predict, verdict and earliestGoUtc are null for a refused row, and refused is null
            // for one that ran, so a reader can tell the two apart without comparing strings.
            list.push_back(
                {{"flight", f.id},
                 {"row", f.row},
                 {"refused", f.refused.empty() ? Json(nullptr) : Json(f.refused)},
                 {"trackNotes", f.trackNotes},
                 {"predict", f.refused.empty() ? PredictJson(f) : Json(nullptr)},
                 {"verdict",
                  f.refused.empty() ? Json(IsGo(f.results) ? "GO" : "STOP") : Json(nullptr)},
                 {"earliestGoUtc", f.earliestGo >= 0
                                       ? Json(IsoUtc(f.search.departures[size_t(f.earliestGo)]))
                                       : Json(nullptr)}});
        }
        // The shared plan's route entry is dropped because each flight has its own under
        // "predict". This local hides the vector of prediction inputs of the same name, which is
        // no longer needed here.
        Json inputs = PlanInputsJson(a.plan);
        inputs.erase("route");
        inputs["flights"] = {{"path", a.flightsPath}};
        const Json document = {
            {"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
            {"inputs", inputs},
            {"flights", list},
            {"summary",
             {{"flights", flights.size()}, {"go", go}, {"stop", stop}, {"refused", refusedCount}}}};
        OutputJson(a.jsonPath, document, outputs);
    }
    // The CSV and JSON files go out together, so a failure to write one is reported as no output
    // written.
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    // Comes after the commit on purpose: the usable flights have their results written even when
    // others were refused, and the status tells a script that the day is incomplete.
    if (refusedCount > 0) {
        Error(std::to_string(refusedCount) + " of " + std::to_string(flights.size()) +
              " rows refused");
        return kExitRoute;
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> AddBatchCommand(CLI::App& program) {
    // Shared between this function and the returned lambda. The options registered below refer to
    // its members and are filled only when the command line is parsed, so without the lambda's
    // copy of the pointer they would refer to freed memory.
    auto arguments = std::make_shared<BatchArguments>();
    BatchArguments& a = *arguments;
    CLI::App* batch = program.add_subcommand("batch", "predict a day's flights from a CSV file");
    batch->footer(
        "FLIGHTS.csv has a header and one row per flight: flight, route (a route file in the\n"
        "CSV's folder or below it, flight-plan route text, or NAT:A for a track of --tracks),\n"
        "departure (UTC; on a track the time at 30W, as tracks gives it: the flight enters the\n"
        "track as long before as its speed takes it to 30W), and optionally speed (kt; default --speed), max_outage (min), exclude\n"
        "(PRNs in one field, separated by semicolons or spaces, or quoted with commas; added to\n"
        "--exclude) and window (minutes after a STOP departure to search for the earliest GO,\n"
        "in 5-minute steps). Each row runs as predict --route ROUTE with the same options would,\n"
        "with the outage ledger beside its route file (rows given as text or tracks: beside\n"
        "--route). A column Orvane does not know refuses the file; a row with more fields than\n"
        "the header, or that cannot be used, is reported with its row and reason, the others are\n"
        "still computed, and the exit status is then 4. A track whose first or last points\n"
        "cannot be placed is flown from the first point that can and said under its row\n"
        "(--strict refuses it). All flights run on every core.");
    batch->add_option("FLIGHTS", a.flightsPath, "the flights (CSV; - for standard input)")
        ->required()
        ->check(NonEmpty());
    // Adds the options common to the planning commands, bound to the batch's plan. Each row starts
    // from these values, so an empty speed or max_outage cell falls back to them.
    AddPlanOptions(*batch, a.plan);
    batch->add_option("--tracks", a.tracksPath, "a NAT track message for NAT:A routes")
        ->type_name("MESSAGE")
        ->check(NonEmpty());
    batch->add_option("--waypoints", a.waypointsPath, "a waypoint list: CSV with its columns named by its header (ident, latitude_deg, ...)")
        ->type_name("FILE")
        ->check(NonEmpty());
    batch->add_flag("--strict", a.strict,
                    "refuse a NAT:A row whose track can be placed only in part");
    batch->add_flag("--allow-paths", a.allowPaths,
                    "let route cells name files outside the flights file's folder (absolute "
                    "paths, ..); only for a flights file you wrote");
    batch->add_option("--json", a.jsonPath, "every flight's results (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    batch->add_option("--csv", a.csvPath, "one row per flight")
        ->type_name("FILE")
        ->check(NonEmpty());
    batch->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    return {Command{batch, [arguments] { return RunBatch(*arguments); }}};
}

}  // namespace orvane::cli
