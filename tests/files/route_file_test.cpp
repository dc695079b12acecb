/*
 * Checks how a route text becomes waypoints: the number of waypoints on the first line, a header
 * line, then ident, type, latitude and longitude for each. ParseRoute does this on a string and
 * returns either all rows or an error that names the line, never a part of the route.
 * ReadRouteFile adds the file access and tells a missing file apart, and ApplyRoute copies a good
 * result into the global waypoint list that the last checks look at.
 */
#include "files/route_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace orvane {
namespace {

// Words after the fourth value are ignored up to the end of the line. The coordinates compared,
// such as -45.5 and 12.0, are exact in a float, so plain equality is right.
TEST(ParseRoute, ReadsWaypointsAndTheirShownTexts) {
    const RouteReadResult r = ParseRoute(
        "3\nIDENT TYPE LAT LON\nABC VOR -45.5 -30.5 more words here\nDEF NDB 12.0 +12.0\n"
        "GHI FIX +12.0 179.999\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_STREQ(r.rows[0].waypoint.ident, "ABC");
    EXPECT_STREQ(r.rows[0].waypoint.type, "VOR");
    EXPECT_EQ(r.rows[0].waypoint.latDeg, -45.5f);
    EXPECT_EQ(r.rows[0].waypoint.lonDeg, -30.5f);
    // The shown text keeps the characters of the file and adds the hemisphere. A minus sign
    // becomes S or W, so -45.5 is "45.5 S", but a plus sign stays, so +12.0 is "+12.0 E".
    EXPECT_EQ(r.rows[0].latitudeText, "45.5 S");
    EXPECT_EQ(r.rows[0].longitudeText, "30.5 W");
    EXPECT_EQ(r.rows[1].latitudeText, "12.0 N");
    EXPECT_EQ(r.rows[1].longitudeText, "+12.0 E");
    EXPECT_EQ(r.rows[1].waypoint.lonDeg, 12.0f);
    EXPECT_EQ(r.rows[2].latitudeText, "+12.0 N");
    EXPECT_EQ(r.rows[2].waypoint.latDeg, 12.0f);
}

// Values are read as tokens, so a waypoint may run over two lines, and the limits themselves are
// allowed: fifty waypoints, 90 and 180 degrees. "010" means ten; read as octal it would be eight
// and the row count would show it.
TEST(ParseRoute, LayoutVariants) {
    struct Case {
        const char* name;
        std::string text;
        size_t rows;
    } cases[] = {
        {"count with text after it", "2 waypoints\nheader\nA B 1 2\nC D 3 4\n", 2},
        {"decimal count with a leading zero",
         "010\nh\n" + std::string("A B 1 2\nA B 1 2\nA B 1 2\nA B 1 2\nA B 1 2\nA B 1 2\nA B 1 "
                                  "2\nA B 1 2\nA B 1 2\nA B 1 2\n"),
         10},
        {"tokens over two lines", "2\nh\nA B\n1.5 2.5 rest of line\nC D 3 4\n", 2},
        {"CRLF", "2\r\nh\r\nA B 1 2\r\nC D 3 4\r\n", 2},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "2\nh\nA B 1 2\nC D 3 4\n",
         2},
        {"no final newline", "2\nh\nA B 1 2\nC D 3 4", 2},
        {"long header line", "2\n" + std::string(300, 'x') + "\nA B 1 2\nC D 3 4\n", 2},
        {"fifty waypoints",
         [] {
             std::string t = "50\nh\n";
             for (int i = 0; i < 50; ++i)
                 t += std::string("W") + std::to_string(i) + " FIX 10 20\n";
             return t;
         }(),
         50},
        {"extreme coordinates", "2\nh\nN X 90 180\nS X -90.0 -180.0\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RouteReadResult r = ParseRoute(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows.size(), c.rows);
    }
}

TEST(ParseRoute, RefusesWhatBreaksTheLimitsNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;  // start of the error text
    } cases[] = {
        {"51 waypoints", "51\nh\n", "line 1: 51 waypoints is more than the 50"},
        {"count not a number", "three\nh\n", "line 1: the number of waypoints \"three\""},
        {"empty file", "", "line 1: the number of waypoints is missing"},
        {"long ident", "2\nh\nABCDEF VOR 1 2\n", "line 3: waypoint ident \"ABCDEF\" is longer"},
        {"long type", "2\nh\nABC VORTAC 1 2\n", "line 3: waypoint type \"VORTAC\" is longer"},
        {"long latitude", "2\nh\nA B -12.3456789012345 2\n",
         "line 3: latitude \"-12.3456789012345\" is longer"},
        {"long longitude", "2\nh\nA B 1 22.34567890123\n",
         "line 3: longitude \"22.34567890123\" is longer"},
        {"latitude not a number", "2\nh\nA B 12,5 2\n",
         "line 3: latitude \"12,5\" is not a number"},
        {"longitude with a word", "2\nh\nA B 1 20W\n", "line 3: longitude \"20W\" is not a number"},
        {"latitude out of range", "2\nh\nA B 90.5 2\n",
         "line 3: latitude \"90.5\" is not a number from -90 to 90"},
        {"longitude out of range", "2\nh\nA B 1 -180.01\n", "line 3: longitude \"-180.01\""},
        {"ends early", "3\nh\nA B 1 2\nC D 3 4\n", "line 5: the file ends after 2 of 3 waypoints"},
        {"ends inside a waypoint", "2\nh\nA B 1\n", "line 4: the file ends after 0 of 2"},
        // Nothing would be tested along such a route: it must not come out "available".
        {"no waypoint", "0\nh\n", "line 1: the route has 0 waypoints; a route needs at least 2"},
        {"one waypoint", "1\nh\nA B 1 2\n", "line 1: the route has 1 waypoints"},
        {"negative count", "-1\nh\n", "line 1: the route has -1 waypoints"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RouteReadResult r = ParseRoute(c.text);
        EXPECT_FALSE(r.ok);
        // No rows on failure, even when some were read before the error, as in the case that ends
        // after 2 of 3 waypoints.
        EXPECT_TRUE(r.rows.empty());
        // True only if the error starts with the expected text, so a wrong line number fails.
        EXPECT_EQ(r.error.rfind(c.expected, 0), 0u) << r.error;
    }
}

TEST(ReadRouteFile, MissingFileAndApplying) {
    testing::TempWorkDir dir;
    // Must run before the file is written below, as it needs a folder without Orvane.dat.
    RouteReadResult missing = ReadRouteFile();
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.ok);

    testing::WriteFileBytes("Orvane.dat", "2\nh\nA B 1 2\nC D 3 4\n");
    const RouteReadResult r = ReadRouteFile();
    ASSERT_TRUE(r.ok);
    // A stale count, so that the check below passes only if ApplyRoute really sets it. The globals
    // are not put back afterwards.
    g_waypointCount = 7;
    ApplyRoute(r);
    EXPECT_EQ(g_waypointCount, 2);
    EXPECT_STREQ(g_waypoints[1].ident, "C");
    EXPECT_EQ(g_waypoints[1].lonDeg, 4.0f);

    // A folder in place of the file is unreadable, not missing.
    std::filesystem::remove("Orvane.dat");
    // The regular file has to be removed first, as no folder can be made under a name already in
    // use.
    std::filesystem::create_directory("Orvane.dat");
    const RouteReadResult folder = ReadRouteFile();
    EXPECT_FALSE(folder.ok);
}

TEST(ReadRouteFile, RealRoutesLoad) {
    struct Case {
        const char* file;
        size_t waypoints;
    } cases[] = {{"nat_eggx_20251005_trackG_EGLL_YYT.txt", 9},
                 {"pacific_R465_SFO_HNL.txt", 14},
                 {"nopac_R220_TED_NIPPI_cross180.txt", 15},
                 {"polar_B480_DEVID_AI.txt", 11},
                 {"short_HNL_MAGGI_2wpt.txt", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RouteReadResult r =
            ReadRouteFile(testing::TestDataPath(std::string("routes/") + c.file));
        // An assertion ends the whole test, so the files after a failing one are not tried.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows.size(), c.waypoints);
    }
}

}  // namespace
}  // namespace orvane
