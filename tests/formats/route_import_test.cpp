// Routes in from flight-plan text, oceanic names, GPX and CSV; routes and outages out, read
// back with the libraries that other tools use.

#include "formats/route_import.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "files/route_file.h"
#include "formats/route_export.h"
#include "geometry/leg.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdio>

namespace orvane {
namespace {

TEST(ParseCoordinateToken, EveryFormAndQuadrant) {
    struct Case {
        const char* token;
        double lat, lon;
        bool half;
    } cases[] = {
        {"52N020W", 52, -20, false},
        {"52S020E", -52, 20, false},
        {"5230N02000W", 52.5, -20, false},
        {"0015S17945E", -0.25, 179.75, false},
        // Five-character oceanic names: the letter's place tells the longitude's hundreds.
        {"5275N", 52, -75, false},
        {"5275E", 52, 75, false},
        {"5275S", -52, 75, false},
        {"5275W", -52, -75, false},
        {"75N70", 75, -170, false},
        {"75E70", 75, 170, false},
        {"75S70", -75, 170, false},
        {"75W70", -75, -170, false},
        {"50N00", 50, -100, false},
        {"50N80", 50, -180, false},
        {"5000N", 50, 0, false},
        // Half-degree latitudes carry a leading letter.
        {"N5040", 50.5, -40, true},
        {"S1020", -10.5, 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        double lat = 0, lon = 0;
        bool half = !c.half;
        ASSERT_TRUE(ParseCoordinateToken(c.token, &lat, &lon, &half));
        EXPECT_DOUBLE_EQ(lat, c.lat);
        EXPECT_DOUBLE_EQ(lon, c.lon);
        EXPECT_EQ(half, c.half);
    }
    // 54N88 would be 188W (found by fuzz_waypoints).
    for (const char* bad : {"52N20W", "5260N02000W", "9999N", "52X020W", "BANCS", "5275", "N50",
                            "52N020WX", "5230N0200W", "54N88", "54E81", ""}) {
        SCOPED_TRACE(bad);
        double lat, lon;
        EXPECT_FALSE(ParseCoordinateToken(bad, &lat, &lon));
    }
}

// Writes a name for each pair of whole degrees and parses it back, so a change to the letter rules
// in either function must be matched in the other.
TEST(OceanicName, IsTheInverseForWholeDegrees) {
    // The longitudes sit on both sides of 100, where the letter moves from last to third place:
    // 99W is written with the letter at the end, 100W with it in the middle and 00 after it.
    for (int lat : {-89, -52, 0, 52, 75}) {
        for (int lon : {-180, -170, -100, -99, -75, 0, 20, 99, 100, 179}) {
            SCOPED_TRACE(::testing::Message() << lat << " " << lon);
            const std::string name = OceanicName(lat, lon);
            ASSERT_EQ(name.size(), 5u);
            double a, b;
            ASSERT_TRUE(ParseCoordinateToken(name, &a, &b)) << name;
            // Exact comparison is fine here, since whole degrees have no rounding in a double.
            EXPECT_EQ(a, lat);
            // Only the size of the longitude is compared, so 180 east and 180 west, the same
            // meridian, would both pass.
            EXPECT_EQ(std::fabs(b), std::fabs(double(lon)));
        }
    }
    EXPECT_EQ(OceanicName(52, -75), "5275N");
    EXPECT_EQ(OceanicName(75, -170), "75N70");
    // A position off the whole degrees gives an empty name instead of a rounded one, because a
    // rounded name would stand for another place.
    EXPECT_EQ(OceanicName(52.5, -20), "");
}

// A null error marks a text that must be accepted. Otherwise error is a fragment looked for in the
// message, so the wording around it may change freely.
TEST(ImportFlightPlanRoute, TokensPlacedSkippedOrRefused) {
    // Each ident maps to a latitude and longitude pair in degrees, in that order.
    const NamedPoints named = {{"EGLL", {51.47, -0.46}}, {"BPK", {51.75, -0.1}}};
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<double, double>> points;
        const char* error;
    } cases[] = {
        {"coordinates, speed groups, airways and DCT",
         "N0480F350 EGLL DCT BPK UN866 52N020W/M084F360 5230N03000W DCT",
         {{51.47, -0.46}, {51.75, -0.1}, {52, -20}, {52.5, -30}},
         nullptr},
        {"oceanic names", "5020N 5130N 5240N", {{50, -20}, {51, -30}, {52, -40}}, nullptr},
        {"names not placed", "EGLL BANCS 52N020W CYYT", {}, "BANCS, CYYT"},
        {"a single point", "52N020W", {}, "1 points"},
        {"the same point twice", "52N020W 5220N", {}, "are the same place"},
        {"malformed coordinate read as a name", "52N020W 52N20W", {}, "52N20W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first case eight tokens give four points: the speed group, both DCT and UN866 are
        // left out, EGLL and BPK come from the named list, and /M084F360 is dropped from 52N020W.
        const RouteImport r = ImportFlightPlanRoute(c.text, named);
        if (c.error) {
            EXPECT_FALSE(r.ok);
            // All the unplaced names must appear in one message, "BANCS, CYYT", so the user can
            // mend them in one go. 52N020W followed by 5220N is refused because both spell 52N
            // 020W, which would make a leg of no length.
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        // The sizes must agree before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(r.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(r.points[i].latDeg, c.points[i].first);
            EXPECT_DOUBLE_EQ(r.points[i].lonDeg, c.points[i].second);
            // Idents are held to five characters even when the token is longer, as 5230N03000W is
            // with eleven.
            EXPECT_LE(r.points[i].ident.size(), 5u);
        }
    }
}

TEST(ImportFlightPlanRoute, HalfDegreeNamesShowBothReadingsAndIdentsNeverMislead) {
    // The first two tokens hold the same digits and differ only in the letter's place: N5040 is 50
    // 30N 040W, 5040N is 50N 040W. They lie 30 minutes apart, so both are kept as separate points.
    const RouteImport r = ImportFlightPlanRoute("N5040 5040N 5230N03000W", {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_DOUBLE_EQ(r.points[0].latDeg, 50.5);
    EXPECT_DOUBLE_EQ(r.points[1].latDeg, 50.0);
    // Both readings must stand in the same note, so that a reader sees the two side by side. Any
    // one note that holds them is enough, whatever its place in the list.
    bool both = false;
    for (const std::string& note : r.notes)
        both = both || (note.find("50 30.0N 040 00.0W") != std::string::npos &&
                        note.find("50 00.0N 040 00.0W") != std::string::npos);
    EXPECT_TRUE(both);
    // 52 30N 030W has no oceanic name; "5230N" would read as 52N 030W.
    EXPECT_EQ(r.points[2].ident, "WP03");
}

// The second argument of ImportGpxRoute chooses the source: false reads the route, true the loose
// waypoints of the same document.
TEST(ImportGpxRoute, RoutesWaypointsNamespacesAndMissingAttributes) {
    // The document holds two loose waypoints and two routes, the second with a single point, so
    // the result shows which part was read.
    const std::string gpx = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="10" lon="20"><name>ALPHA</name></wpt>
  <wpt lat="11" lon="21"><name>BRAVO</name></wpt>
  <rte><name>NAT G</name>
    <rtept lat="51.5" lon="-0.5"><name>EGLL</name></rtept>
    <rtept lat="52" lon="-20"><name>52N020W</name></rtept>
    <rtept lat="47.6" lon="-52.75"><name>St John's International</name></rtept>
  </rte>
  <rte><rtept lat="1" lon="1"/></rte>
</gpx>)";
    const RouteImport route = ImportGpxRoute(gpx, false);
    ASSERT_TRUE(route.ok) << route.error;
    // Three points means the first route alone was taken: the loose waypoints would make five and
    // the second route four.
    ASSERT_EQ(route.points.size(), 3u);
    // The seven-character name 52N020W is rewritten as the five-character name of the same place.
    EXPECT_EQ(route.points[1].ident, "5220N");
    // Other long names are put in capitals, lose their spaces and are cut to five characters: "St
    // John's International" becomes STJOH.
    EXPECT_EQ(route.points[2].ident, "STJOH");
    const RouteImport waypoints = ImportGpxRoute(gpx, true);
    ASSERT_TRUE(waypoints.ok);
    EXPECT_EQ(waypoints.points[1].ident, "BRAVO");

    // pugixml keeps the prefix as part of an element's name, so g:rte does not match "rte" by
    // plain comparison. The importer has to accept elements under whatever prefix the writer
    // chose.
    const std::string prefixed = R"(<g:gpx xmlns:g="http://www.topografix.com/GPX/1/1"><g:rte>
      <g:rtept lat="1" lon="2"><g:name>A</g:name></g:rtept>
      <g:rtept lat="3" lon="4"><g:name>B</g:name></g:rtept></g:rte></g:gpx>)";
    EXPECT_TRUE(ImportGpxRoute(prefixed, false).ok);

    // Each message must point at the cause. Points are counted from one, so the first rtept
    // without a longitude is "rtept 1". Text that is not well-formed XML and a sound document with
    // another root element are told apart: "not GPX" against "no gpx element".
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"<gpx><rte><rtept lat=\"1\"/><rtept lat=\"2\" lon=\"3\"/></rte></gpx>", "rtept 1"},
        {"<gpx><rte><rtept lat=\"x\" lon=\"1\"/></rte></gpx>", "decimal degrees"},
        {"<gpx><wpt lat=\"1\" lon=\"1\"/></gpx>", "no route"},
        {"<gpx><rte><rtept lat=\"91\" lon=\"1\"/><rtept lat=\"1\" lon=\"1\"/></rte></gpx>",
         "outside"},
        {"<gpx><rte>", "not GPX"},
        {"<kml/>", "no gpx element"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        const RouteImport r = ImportGpxRoute(b.text, false);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(b.error), std::string::npos) << r.error;
    }
}

TEST(ImportCsvRoute, DecimalAndCoordinateFormsWithOrWithoutHeader) {
    // Three ways to write a position are mixed in one file: decimal degrees, a hemisphere letter
    // in each cell (52N and 020W), and a whole coordinate in the latitude cell with the longitude
    // cell left empty.
    const RouteImport r = ImportCsvRoute(
        "ident,lat,lon\nEGLL,51.47,-0.46\nA,52N,020W\nB,5230N03000W,\nCYYT,47.61,-52.75\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_DOUBLE_EQ(r.points[1].lonDeg, -20.0);
    EXPECT_DOUBLE_EQ(r.points[2].latDeg, 52.5);
    const RouteImport bad = ImportCsvRoute("A,1,2\nB,north,2\n");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("line 2"), std::string::npos) << bad.error;
}

// Follows a route through each stage a user would: flight-plan text, route file text, the route
// file reader, the export data, GPX and back through the importer. Idents have to survive as well
// as positions.
TEST(RouteRoundTrip, ImportRouteFileExportImportGivesTheSamePoints) {
    // 52N030W stands among names that already have five characters, and 75N70 puts a longitude
    // beyond 100 through the trip.
    const RouteImport imported =
        ImportFlightPlanRoute("5020N 52N030W 5240N 5350N 75N70", NamedPoints{});
    ASSERT_TRUE(imported.ok) << imported.error;
    const RouteReadResult file = ParseRoute(RouteFileText(imported.points));
    ASSERT_TRUE(file.ok) << file.error;
    // The reader's rows are copied into the export's own point type, still in degrees, so the
    // export sees what was read from the file and not what was first imported.
    std::vector<ExportPoint> points;
    for (const RouteRow& row : file.rows)
        points.push_back({row.ident, row.waypoint.latDeg, row.waypoint.lonDeg});
    // The two null pointers stand for the outages, so this export holds the route alone.
    const RouteExport data = MakeRouteExport(points, nullptr, nullptr);
    {
        const RouteImport again = ImportGpxRoute(RouteGpx(data), false);
        ASSERT_TRUE(again.ok) << again.error;
        ASSERT_EQ(again.points.size(), imported.points.size());
        for (size_t i = 0; i < again.points.size(); ++i) {
            // A hundred-thousandth of a degree of latitude is about 1.1 m, which leaves room for
            // the decimals lost in writing.
            EXPECT_NEAR(again.points[i].latDeg, imported.points[i].latDeg, 1e-5);
            EXPECT_NEAR(again.points[i].lonDeg, imported.points[i].lonDeg, 1e-5);
            EXPECT_EQ(again.points[i].ident, imported.points[i].ident);
        }
    }
}

// Two points a little over 2 millionths of a degree apart are written 2 millionths apart by the
// 6 decimals of the route file and the CSV export; whether they are the same place must not
// change between the import and the import of what was written (it did: 45.000004 - 45.000002
// is a hair under 2e-6 in binary, so the export of an accepted route was refused).
TEST(RouteRoundTrip, PointsCloseToTheSixDecimalsAreTheSamePlaceOrNotOnEveryRead) {
    // The route file writes 6 decimals and is read as 32-bit floats (3.8 millionths apart at
    // 45 degrees, 7.6 at 89): points it holds less than 2 millionths apart are the same place.
    const struct {
        const char* lat1;
        const char* lat2;
        bool samePlace;
    } cases[] = {
        {"45.0000016", "45.0000084", false},  // written 45.000002, 45.000008; held 45.000004, 45.000008
        {"10.0000056", "10.0000084", false},  // written 10.000006 and 10.000008, held alike
        {"89.0000026", "89.0000054", false},  // written 89.000003, 89.000005; held 89.0, 89.000008
        {"45.0000016", "45.0000044", true},   // written 45.000002 and 45.000004: one float
        {"45.0000016", "45.0000034", true},   // written 45.000002 and 45.000003
        {"45.0000020", "45.0000020", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lat1) + " " + c.lat2);
        const std::string gpx = std::string("<gpx><rte><rtept lat=\"") + c.lat1 +
                                "\" lon=\"20\"><name>AAA</name></rtept><rtept lat=\"" + c.lat2 +
                                "\" lon=\"20\"><name>BBB</name></rtept></rte></gpx>";
        const RouteImport imported = ImportGpxRoute(gpx, false);
        if (c.samePlace) {
            EXPECT_FALSE(imported.ok);
            EXPECT_NE(imported.error.find("are the same place"), std::string::npos)
                << imported.error;
            continue;
        }
        ASSERT_TRUE(imported.ok) << imported.error;
        std::vector<ExportPoint> points;
        for (const ImportedPoint& p : imported.points)
            points.push_back({p.ident, p.latDeg, p.lonDeg});
        const RouteImport csv = ImportCsvRoute(RouteCsv(MakeRouteExport(points, nullptr, nullptr)));
        EXPECT_TRUE(csv.ok) << csv.error;
        const RouteReadResult file = ParseRoute(RouteFileText(imported.points));
        ASSERT_TRUE(file.ok);
        // The route file exported, as orvane route export does, and imported again.
        std::vector<ExportPoint> stored;
        for (const RouteRow& row : file.rows)
            stored.push_back({row.ident, row.waypoint.latDeg, row.waypoint.lonDeg});
        const RouteImport again = ImportCsvRoute(RouteCsv(MakeRouteExport(stored, nullptr, nullptr)));
        EXPECT_TRUE(again.ok) << again.error;
    }
}

TEST(RouteRoundTrip, TwoPointsAreTheSamePlaceOrNotOnEveryReadAtEveryMagnitude) {
    // Pairs a few millionths apart at magnitudes where a float's spacing is finer and coarser
    // than the route file's 6 decimals, among them the pair fuzz_csv_route found
    // (-70.6135025024414, an exact float whose shortest text -70.6135 has other millionths, and
    // -70.61350). Imported, exported as CSV and imported again, and written to the route file,
    // exported from it and imported again, each pair is the same place on every read or on none.
    auto decide = [](double lon1, double lon2) {
        char csv[160];
        std::snprintf(csv, sizeof csv, "ident,lat,lon\nAAA,43.4257,%.17g\nBBB,43.4257,%.17g\n",
                      lon1, lon2);
        return ImportCsvRoute(csv);
    };
    auto exported = [](const RouteImport& r) {
        std::vector<ExportPoint> points;
        for (const ImportedPoint& p : r.points)
            points.push_back({p.ident, p.latDeg, p.lonDeg});
        return ImportCsvRoute(RouteCsv(MakeRouteExport(points, nullptr, nullptr)));
    };
    auto storedExported = [](const RouteImport& r) {
        const RouteReadResult file = ParseRoute(RouteFileText(r.points));
        std::vector<ExportPoint> points;
        for (const RouteRow& row : file.rows)
            points.push_back({row.ident, row.waypoint.latDeg, row.waypoint.lonDeg});
        return ImportCsvRoute(RouteCsv(MakeRouteExport(points, nullptr, nullptr)));
    };
    int same = 0, apart = 0;
    // 2.4999999368446879e-06 is a float whose shortest text, 0.0000025, rounds to other
    // millionths than the float itself.
    for (const double base : {-70.6135025024414, -70.6135, 2.4999999368446879e-06, 0.3000001,
                              5.000004, 17.0000013, 45.0000016, 89.0000026, 123.456789,
                              179.999991}) {
        for (int k = 0; k <= 9; ++k) {
            for (const bool exactFloat : {false, true}) {
                double other = base + k * 1e-6;
                if (exactFloat)
                    other = double(float(other));
                SCOPED_TRACE(std::to_string(base) + " + " + std::to_string(k) + " millionths");
                const RouteImport first = decide(base, other);
                if (!first.ok) {
                    EXPECT_NE(first.error.find("are the same place"), std::string::npos)
                        << first.error;
                    ++same;
                    continue;
                }
                ++apart;
                const RouteImport again = exported(first);
                EXPECT_TRUE(again.ok) << again.error;
                const RouteImport fromFile = storedExported(first);
                EXPECT_TRUE(fromFile.ok) << fromFile.error;
            }
        }
    }
    EXPECT_GT(same, 0);
    EXPECT_GT(apart, 0);

    // Routes as published (a device's GPX route, the navaids list's single-precision
    // coordinates) are read alike on every read too.
    const RouteImport gpx = ImportGpxRoute(
        testing::ReadFileBytes(testing::TestDataPath("real/gpx/gpxpy_route.gpx")), false);
    const RouteImport navaids = ImportCsvRoute(testing::ReadFileBytes(
        testing::TestDataPath("real/csv/ourairports_navaids_subset_20260822.csv")));
    for (const RouteImport* real : {&gpx, &navaids}) {
        ASSERT_TRUE(real->ok) << real->error;
        const RouteImport again = exported(*real);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.points.size(), real->points.size());
        const RouteImport fromFile = storedExported(*real);
        ASSERT_TRUE(fromFile.ok) << fromFile.error;
        EXPECT_EQ(fromFile.points.size(), real->points.size());
    }
}

TEST(RouteExport, OutagesReadBackFromGpxKmlAndGeoJson) {
    const std::vector<ExportPoint> route = {
        {"EGLL", 51.47, -0.46}, {"5020N", 50, -20}, {"5030N", 50, -30}, {"CYYT", 47.61, -52.75}};
    // The record gives the start of the outage at 50N 020W, its length of 35 minutes, the speed of
    // 450 kt and the start time. The start is also the route's second point, so the outage path
    // begins on a waypoint.
    OutageRecord fde{0, 50.0f, -20.0f, 35.0f, 450.0f, DateTime(2026, 8, 17, 14, 0, 0)};
    // A length of zero means that no outage was found, and the record must then add nothing to the
    // export.
    OutageRecord gps{1, 0, 0, 0.0f, 0, DateTime(1900, 1, 1, 0, 0, 0)};
    const RouteExport data = MakeRouteExport(route, &fde, &gps);
    ASSERT_EQ(data.outages.size(), 1u) << "no GPS outage, so only the FDE one";
    // 35 min at 450 kt is 262.5 NM along the route from 50N 020W, westwards.
    const auto& path = data.outages[0].path;
    // The path is a run of closely spaced points and not just its two ends, so that a map draws it
    // along the route.
    ASSERT_GE(path.size(), 20u);
    EXPECT_NEAR(path.front().second, -20.0, 1e-6);
    // The second member of a path point is the longitude. At 50N a degree of longitude is about 60
    // x cos 50 = 38.6 NM, so 262.5 NM is about 6.8 degrees and the end lies near 26.8W, inside the
    // two bounds.
    EXPECT_LT(path.back().second, -26.0);
    EXPECT_GT(path.back().second, -28.0);

    pugi::xml_document gpx;
    ASSERT_TRUE(gpx.load_string(RouteGpx(data).c_str()));
    EXPECT_EQ(gpx.select_nodes("/gpx/rte/rtept").size(), 4u);
    const pugi::xpath_node trk = gpx.select_node("/gpx/trk");
    // The outage is written as a track beside the route; the node has to exist before its name is
    // read.
    ASSERT_TRUE(trk);
    EXPECT_NE(std::string(trk.node().child_value("name")).find("FDE outage: 35 min"),
              std::string::npos);

    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_string(RouteKml(data).c_str()));
    const auto marks = kml.select_nodes("/kml/Document/Placemark");
    EXPECT_EQ(marks.size(), 4u + 2u);  // waypoints, the route, the outage
    // Reads the value by the name of its Data element, the way another KML reader would find it,
    // and the text must be "35" with no decimals after it.
    const pugi::xpath_node duration = kml.select_node("//Data[@name='duration_min']/value");
    ASSERT_TRUE(duration);
    EXPECT_STREQ(duration.node().child_value(), "35");

    // The parser throws on malformed text, which the test framework reports as a failure, so
    // getting past this line already shows that the text is valid JSON.
    const nlohmann::json geo = nlohmann::json::parse(RouteGeoJson(data));
    EXPECT_EQ(geo["type"], "FeatureCollection");
    // Counting the matches keeps the test from passing when no feature has the expected kind,
    // since the checks inside the loop would then never run.
    int outages = 0;
    for (const auto& f : geo["features"]) {
        if (f["properties"]["kind"] == "FDE outage") {
            ++outages;
            EXPECT_EQ(f["geometry"]["type"], "LineString");
            // The JSON library compares numbers by value, so 35 and 35.0 in the text are both
            // accepted.
            EXPECT_EQ(f["properties"]["durationMin"], 35.0);
            EXPECT_EQ(f["properties"]["startUtc"], "2026-08-17T14:00:00Z");
        }
    }
    EXPECT_EQ(outages, 1);
}

// Waypoints are held as floats: 51.47 typed is 51.4700012, once written as 51.470001, and the
// band's 580 kt as 580.000061.
TEST(RouteExport, CoordinatesAndSpeedsAreWrittenAsTyped) {
    // The casts matter: they give the export doubles that carry the rounding of a float. A plain
    // 51.47 would come out short without any help from the export, and the test would show
    // nothing.
    const std::vector<ExportPoint> route = {{"EGLL", double(51.47f), double(-0.4614f)},
                                            {"5020N", double(50.0f), double(-20.0f)},
                                            {"CYYT", double(47.61f), double(-52.75f)}};
    const OutageRecord fde{0, 50.0f, -20.0f, 35.0f, 580.000061f, DateTime(2026, 8, 17, 14, 0, 0)};
    const RouteExport data = MakeRouteExport(route, &fde, nullptr);
    const std::string csv = RouteCsv(data);
    // A waypoint row leaves its last three cells empty, while the outage row ends in its minutes
    // and knots, 35 and 580.
    EXPECT_NE(csv.find("waypoint,EGLL,51.47,-0.4614,,,\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",35,580\n"), std::string::npos) << csv;
    const std::string gpx = RouteGpx(data), kml = RouteKml(data), geo = RouteGeoJson(data);
    EXPECT_NE(gpx.find("lat=\"51.47\" lon=\"-0.4614\""), std::string::npos) << gpx;
    // KML puts longitude before latitude and adds a height, so the pair stands the other way round
    // from the GPX attributes and the CSV cells.
    EXPECT_NE(kml.find("-0.4614,51.47,0"), std::string::npos);
    EXPECT_NE(kml.find("<value>580</value>"), std::string::npos);
    // The long digits must be absent from all four formats, so a writer that formats its numbers
    // in its own way is caught here.
    for (const std::string* text : {&csv, &gpx, &kml, &geo}) {
        EXPECT_EQ(text->find("51.470001"), std::string::npos);
        EXPECT_EQ(text->find("580.000061"), std::string::npos);
    }
    // Read back, each waypoint is the very float it was.
    const RouteImport again = ImportGpxRoute(gpx, false);
    ASSERT_TRUE(again.ok) << again.error;
    for (size_t i = 0; i < route.size(); ++i) {
        // Narrowing both sides to float is the point of the check: "51.47" read as a double
        // differs from the stored value, but both become the same float, so the shorter text loses
        // nothing.
        EXPECT_EQ(float(again.points[i].latDeg), float(route[i].latDeg));
        EXPECT_EQ(float(again.points[i].lonDeg), float(route[i].lonDeg));
    }
}

// A named fix shaped like "three letters and digits" was once skipped as an airway and the
// route flown without it; procedures, cruise climbs and rules changes were refused.
TEST(ImportFlightPlanRoute, OnlyRouteDesignatorsAndProceduresAreLeftOut) {
    // points and skipped are looked at only where error is null, so the refused cases hold 0 and
    // an empty list.
    struct Case {
        const char* name;
        const char* text;
        size_t points;
        std::vector<std::string> skipped;  // each must be listed
        const char* error;
    } cases[] = {
        {"CKH99 is a name to place, not an airway", "52N020W CKH99 53N030W", 0, {}, "CKH99"},
        {"route designators of every form",
         "52N020W UN873 53N030W R465 54N040W J121 55N050W Q102 56N060W UL9 57N070W KB1F 58N080W "
         "NATG 59N080W",
         8,
         {"UN873: airway", "R465: airway", "J121: airway", "Q102: airway", "UL9: airway",
          "KB1F: airway", "NATG: organised track"},
         nullptr},
        {"not designators: a leading zero, four digits, a suffix not in F G Y Z",
         "52N020W A012 53N030W",
         0,
         {},
         "A012"},
        {"standard departure and arrival at the ends",
         "N0480F350 MAXIT1F 52N020W 53N030W CYYT5A",
         2,
         {"MAXIT1F: standard departure or arrival", "CYYT5A: standard departure or arrival",
          "N0480F350: speed and level"},
         nullptr},
        {"a procedure's shape inside the route is a name",
         "52N020W SSTIK4 53N030W",
         0,
         {},
         "SSTIK4"},
        {"cruise climb keeps its point",
         "52N020W C/53N030W/M082F290F350 54N040W",
         3,
         {"C/53N030W/M082F290F350: cruise climb"},
         nullptr},
        {"rules changes and truncation",
         "52N020W VFR 53N030W IFR 54N040W T",
         3,
         {"VFR: change of flight rules", "IFR: change of flight rules", "T: truncation mark"},
         nullptr},
        {"an organised track and a North American route, as filed",
         "52N020W 52N030W NATA 51N040W N276C 50N050W N93A 49N060W",
         5,
         {"NATA: organised track", "N276C: North American route", "N93A: North American route"},
         nullptr},
        {"item 15 copied with its field's dash",
         "-N0480F350 52N020W DCT 53N030W",
         2,
         {"N0480F350: speed and level", "DCT: direct"},
         nullptr},
        {"a half-degree name is not a North American route", "52N020W N5040 53N030W", 3, {},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No named points are given, so a token that is taken for a name cannot be placed and the
        // import fails. That is how CKH99, A012 and SSTIK4 show that they were not quietly left
        // out.
        const RouteImport r = ImportFlightPlanRoute(c.text, NamedPoints{});
        if (c.error) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        // The cruise climb is listed as skipped and still gives its point, so that case has three.
        // N5040 begins with N and digits as N276C and N93A do, yet it is a position and counts as
        // a point.
        EXPECT_EQ(r.points.size(), c.points);
        // The summary has to name each token left out and the reason, in no set order. MAXIT1F
        // counts as standing at the start although the speed group precedes it, and the leading
        // dash of "-N0480F350" is gone from the listed token.
        const std::string summary = RouteSummary(r);
        for (const std::string& s : c.skipped)
            EXPECT_NE(summary.find("skipped: " + s), std::string::npos) << summary;
    }
}

// A whole flight plan message: its item 15 is the route and items 13 and 16 its ends; the
// other fields were once all listed as names that could not be placed.
TEST(ImportFlightPlanRoute, AWholeFlightPlanIsReadByItsFields) {
    // Each field starts with a dash on a new line. EGLL1200 and CYYT0530 join an aerodrome to four
    // digits of time, so the importer must split them before it looks the aerodrome up. CYQX, the
    // alternate, shares the destination's field.
    const std::string fpl =
        "(FPL-TST123-IS\n-B77W/H-SDE2E3FGHIJ2J3J5M1RWXYZ/LB1D1\n-EGLL1200\n"
        "-N0490F350 DCT 51N015W 52N020W 52N030W DCT\n-CYYT0530 CYQX\n"
        "-PBN/A1L1 DOF/261216 REG/GABCD RMK/TCAS)";
    const NamedPoints airports = {{"EGLL", {51.4706, -0.4619}}, {"CYYT", {47.6186, -52.7519}}};
    const RouteImport placed = ImportFlightPlanRoute(fpl, airports);
    ASSERT_TRUE(placed.ok) << placed.error;
    // Five points are the departure, the three positions of the route field and the destination;
    // the alternate is not flown to and adds none.
    ASSERT_EQ(placed.points.size(), 5u);
    EXPECT_EQ(placed.points.front().ident, "EGLL");
    EXPECT_EQ(placed.points.back().ident, "CYYT");
    EXPECT_DOUBLE_EQ(placed.points[1].lonDeg, -15.0);

    // Without the aerodromes in the list the route runs between its own points, and says so.
    const RouteImport bare = ImportFlightPlanRoute(fpl, {});
    ASSERT_TRUE(bare.ok) << bare.error;
    ASSERT_EQ(bare.points.size(), 3u);
    const std::string summary = RouteSummary(bare);
    // A missing aerodrome gives a note and not a refusal, unlike an unplaced name inside the
    // route, because the positions in between still make a route. The note names the point where
    // the route starts instead.
    EXPECT_NE(summary.find("the departure aerodrome EGLL is not in the waypoint list: the route "
                           "starts at 51N015W"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("the destination aerodrome CYYT is not in the waypoint list"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("PBN"), std::string::npos) << "item 18 is not the route";
}

// A track as most devices record one was refused, with advice that then found no point.
TEST(ImportGpxRoute, ATrackIsThinnedToARouteSayingWhatWasDropped) {
    // The track is built in the test, since its shape sets the numbers expected below: the count,
    // the two ends and the largest distance dropped.
    std::string gpx =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>flown</name>";
    // 1200 points from 51N 001W to 47N 052W, wandering up to 0.05 degree off a line, split
    // over two segments, with a point repeated while standing still.
    for (int seg = 0; seg < 2; ++seg) {
        // The second segment carries on where the first stopped, at point 600, and the two must be
        // read as one track.
        gpx += "<trkseg>";
        for (int i = seg * 600; i < (seg + 1) * 600; ++i) {
            // Dividing by 1199, the last index, lets f run from 0 to 1 inclusive, so the last
            // longitude is -1 - 51 = -52 exactly.
            const double f = i / 1199.0;
            char pt[128];
            std::snprintf(pt, sizeof pt, "<trkpt lat=\"%.6f\" lon=\"%.6f\"/>",
                          51.0 - 4.0 * f + 0.05 * std::sin(i * 0.3), -1.0 - 51.0 * f);
            gpx += pt;
            // One point is written twice, so the file holds 1201 points. The note below must still
            // say 1200, which means repeats are dropped before the points are counted.
            if (i == 10)
                gpx += pt;
        }
        gpx += "</trkseg>";
    }
    gpx += "</trk></gpx>";
    const RouteImport r = ImportGpxRoute(gpx, false);
    ASSERT_TRUE(r.ok) << r.error;
    // Thinning stops at exactly 50 points, the figure the note repeats.
    EXPECT_EQ(r.points.size(), 50u);
    // Both ends must survive the thinning, or the route would start or finish somewhere else. The
    // wander is zero at the first point, since sin 0 is 0, so its latitude is 51 exactly.
    EXPECT_DOUBLE_EQ(r.points.front().latDeg, 51.0);
    EXPECT_DOUBLE_EQ(r.points.back().lonDeg, -52.0);
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes.front().find("the track's 1200 points were thinned to 50"), std::string::npos)
        << r.notes.front();
    // The farthest dropped point lies within the wander's full swing (0.05 degree either way is
    // 3 NM; a kept chord through a trough lies a whole swing from the next crest).
    double largest = 0.0;
    // The distance is read out of the note's own text: it follows "lies ", whose five characters
    // are stepped over. Rewording the note therefore means changing this line.
    ASSERT_EQ(
        std::sscanf(r.notes.front().c_str() + r.notes.front().find("lies ") + 5, "%lf", &largest),
        1);
    EXPECT_GT(largest, 0.0);
    // The full swing is 0.1 degree of latitude, which is 6 NM, and the bound leaves 0.2 NM over
    // that.
    EXPECT_LT(largest, 6.2);

    // A short track is taken whole.
    const RouteImport small = ImportGpxRoute(
        "<gpx><trk><trkseg><trkpt lat=\"50\" lon=\"-20\"/><trkpt lat=\"51\" lon=\"-30\"/>"
        "<trkpt lat=\"52\" lon=\"-40\"/></trkseg></trk></gpx>",
        false);
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.points.size(), 3u);
    // The test for an empty list has to come first, since front() may not be called on one. Other
    // notes are allowed, as long as none speaks of thinning.
    EXPECT_TRUE(small.notes.empty() || small.notes.front().find("thinned") == std::string::npos);
    const RouteImport none = ImportGpxRoute("<gpx><metadata/></gpx>", false);
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.error.find("no route, track or waypoints"), std::string::npos) << none.error;
}

// A header "name,lon,lat" was once ignored and the coordinates swapped.
TEST(ImportCsvRoute, ColumnsAreReadByTheirHeaderNames) {
    // The accepted texts all describe the same two airports, so one set of expected values serves
    // them. Columns that cannot be mapped are refused instead of being read by their place, even
    // when the cells hold good numbers, because a guess could swap latitude and longitude.
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"lon before lat", "name,lon,lat\nEGLL,-0.46,51.47\nCYYT,-52.75,47.61\n", nullptr},
        {"any case and order", "Latitude,ID,Longitude\n51.47,EGLL,-0.46\n47.61,CYYT,-52.75\n",
         nullptr},
        {"quoted fields, CRLF",
         "\"ident\",\"lat\",\"lon\"\r\n\"EGLL\",\"51.47\",\"-0.46\"\r\n\"CYYT\",47.61,-52.75\r\n",
         nullptr},
        {"a header it cannot map", "place,north,east\nEGLL,51.47,-0.46\n", "names no latitude"},
        {"a column named twice", "ident,lat,latitude,lon\nEGLL,51.47,51.47,-0.46\n",
         "names a column twice"},
        {"a quote left open", "ident,lat,lon\n\"EGLL,51.47,-0.46\n", "not closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RouteImport r = ImportCsvRoute(c.text);
        if (c.error) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.points.size(), 2u);
        EXPECT_EQ(r.points[0].ident, "EGLL");
        EXPECT_DOUBLE_EQ(r.points[0].latDeg, 51.47);
        // Checking latitude and longitude apart catches a swap: -0.46 would otherwise turn up as
        // the latitude.
        EXPECT_DOUBLE_EQ(r.points[0].lonDeg, -0.46);
        EXPECT_DOUBLE_EQ(r.points[1].latDeg, 47.61);
    }
    // The program's own export, outage rows and all, imports back unchanged.
    const std::vector<ExportPoint> route = {
        {"EGLL", 51.47, -0.46}, {"5020N", 50, -20}, {"CYYT", 47.61, -52.75}};
    // An outage is added so that the exported CSV holds a row that is not a waypoint.
    OutageRecord fde{0, 50.0f, -20.0f, 35.0f, 450.0f, DateTime(2026, 8, 17, 14, 0, 0)};
    const RouteImport back = ImportCsvRoute(RouteCsv(MakeRouteExport(route, &fde, nullptr)));
    ASSERT_TRUE(back.ok) << back.error;
    // The count must match the route's own, so the outage row is passed over and not taken for a
    // fourth point.
    ASSERT_EQ(back.points.size(), route.size());
    for (size_t i = 0; i < route.size(); ++i) {
        EXPECT_EQ(back.points[i].ident, route[i].ident);
        EXPECT_DOUBLE_EQ(back.points[i].latDeg, route[i].latDeg);
        EXPECT_DOUBLE_EQ(back.points[i].lonDeg, route[i].lonDeg);
    }
}

TEST(RouteExport, GeoJsonIsCutAtTheAntimeridianWithSixDecimalsAndNames) {
    // The second leg runs from 179.5W to 179.25E. That is 1.25 degrees across the antimeridian,
    // but 358.75 degrees apart if the longitudes are simply subtracted.
    const std::vector<ExportPoint> route = {{"ANC", 61.17, -149.99},
                                            {"NIPPI", 52.0, -179.5},
                                            {"NATES", 51.0, 179.25},
                                            {"TOKYO", 35.5, 140.3867}};
    // The outage starts at NIPPI, half a degree short of the antimeridian, so its line has to be
    // cut as well as the route's. NATES is about 76 NM on, so the 160 NM also bend onto the next
    // leg.
    OutageRecord fde{0, 52.0f, -179.5f, 20.0f, 480.0f, DateTime(2026, 8, 17, 14, 0, 0)};
    const std::string text = RouteGeoJson(MakeRouteExport(route, &fde, nullptr));
    EXPECT_EQ(text.find("-0.46138900"), std::string::npos);
    const nlohmann::json geo = nlohmann::json::parse(text);
    for (const auto& f : geo["features"]) {
        SCOPED_TRACE(f["properties"]["kind"].get<std::string>());
        EXPECT_TRUE(f["properties"].contains("name"));
        if (f["geometry"]["type"] == "Point")
            continue;
        // Every line that crosses 180 degrees is cut there: no step of a part spans it.
        ASSERT_EQ(f["geometry"]["type"], "MultiLineString");
        // Two parts are expected for the route and for the outage, as each crosses once.
        const auto& parts = f["geometry"]["coordinates"];
        ASSERT_EQ(parts.size(), 2u);
        // The flight is westbound, so the first part ends at -180 and the second starts at 180.
        // Both stand for the same meridian, and the equal latitudes make the two parts meet there.
        EXPECT_EQ(parts[0].back()[0], -180.0);
        EXPECT_EQ(parts[1].front()[0], 180.0);
        EXPECT_EQ(parts[0].back()[1], parts[1].front()[1]);
        for (const auto& part : parts) {
            // Starts at the second position, since each one is compared with the one before it.
            for (size_t i = 1; i < part.size(); ++i)
                EXPECT_LT(std::fabs(part[i][0].get<double>() - part[i - 1][0].get<double>()),
                          180.0);
            for (const auto& position : part) {
                for (const auto& v : position) {
                    const double x = v.get<double>();
                    // Rounding to millionths and back changes a value that carries more than six
                    // decimals, so only one already cut to six compares equal.
                    EXPECT_DOUBLE_EQ(x, std::round(x * 1e6) / 1e6) << "6 decimals";
                }
            }
        }
    }
    // The outage segment ends where the outage does: 20 min at 480 kt is 160 NM.
    const RouteExport data = MakeRouteExport(route, &fde, nullptr);
    const auto& path = data.outages.front().path;
    double lengthNm = 0.0;
    for (size_t i = 1; i < path.size(); ++i) {
        // ComputeLeg takes its positions in radians and gives metres, hence the factor of pi/180
        // going in and the division by 1852 metres per nautical mile coming out. It also writes
        // the course, which is not needed here.
        float m, course;
        ComputeLeg(GeoPosition{path[i - 1].first * M_PI / 180, path[i - 1].second * M_PI / 180},
                   GeoPosition{path[i].first * M_PI / 180, path[i].second * M_PI / 180}, &m,
                   &course);
        lengthNm += m / 1852.0;
    }
    EXPECT_NEAR(lengthNm, 160.0, 1.0);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Found by fuzzing: a name made unique by a digit ("N5240" twice gave "N5241") read as
// another position, 52 30N 041W, in the route file.
TEST(FinishImport, IdentsMadeUniqueNeverReadAsAnotherPosition) {
    // The two N5240 are not next to each other, so they are no leg of zero length and the route is
    // accepted. The second one still needs an ident of its own.
    const RouteImport r = ImportFlightPlanRoute("N5240 5350N 26N050W N5240", NamedPoints{});
    ASSERT_TRUE(r.ok) << r.error;
    for (const ImportedPoint& p : r.points) {
        SCOPED_TRACE(p.ident);
        double lat, lon;
        // An ident that does not parse as a coordinate can't mislead and is passed over. One that
        // does parse must give exactly its own point; whole and half degrees are exact in a
        // double, so no tolerance is needed.
        if (ParseCoordinateToken(p.ident, &lat, &lon)) {
            EXPECT_EQ(lat, p.latDeg);
            EXPECT_EQ(lon, p.lonDeg);
        }
    }
    // The repeated point takes the fallback name for its place, the fourth, and not a changed
    // digit.
    EXPECT_EQ(r.points[3].ident, "WP04");
}

}  // namespace
}  // namespace orvane
