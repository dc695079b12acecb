// Waypoint lists as they are written by hand, exported by planning tools and published: every
// column is read by its header's name, never by its place.

#include "formats/waypoint_list.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// A list headed "ident,lon,lat" once placed GOW at 04 26.7S 055 52.2E: a 12,353 NM route.
TEST(ReadWaypointList, ColumnsByTheirNamesInAnyOrderQuotedOrBare) {
    // Every text holds the same two fixes, so one set of expected values serves them all.
    // identColumn is the heading the idents were taken from, empty when the list has no header.
    struct Case {
        const char* name;
        std::string text;
        const char* identColumn;
    } cases[] = {
        {"bare rows", "GOW,55.87,-4.43\nKEF,63.98,-22.6\n", ""},
        {"longitude before latitude", "ident,lon,lat\nGOW,-4.43,55.87\nKEF,-22.6,63.98\n", "ident"},
        {"quoted fields and CRLF",
         "\"ident\",\"name\",\"latitude_deg\",\"longitude_deg\"\r\n"
         "\"GOW\",\"Glasgow, Scotland\",\"55.87\",\"-4.43\"\r\n"
         "\"KEF\",\"Keflavik\",63.98,-22.6\r\n",
         "ident"},
        {"ident wins over id and name",
         "id,name,ident,latitude_deg,longitude_deg\n1,Glasgow,GOW,55.87,-4.43\n2,Keflavik,KEF,"
         "63.98,-22.6\n",
         "ident"},
        {"a byte-order mark and a comment",
         "\xEF\xBB\xBF# fixes\nWaypoint,Lat,Long\nGOW,55.87,-4.43\nKEF,63.98,-22.6\n", "Waypoint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaypointList list = ReadWaypointList(c.text);
        ASSERT_TRUE(list.ok) << list.error;
        // The heading is reported as the file spells it: "Waypoint" keeps its capital although it
        // is matched without regard to case.
        EXPECT_EQ(list.identColumn, c.identColumn);
        // Two entries also show that the comma inside "Glasgow, Scotland" did not shift the
        // columns and that the comment line gave no row.
        ASSERT_EQ(list.named.size(), 2u);
        EXPECT_DOUBLE_EQ(list.named.at("GOW").first, 55.87);
        EXPECT_DOUBLE_EQ(list.named.at("GOW").second, -4.43);
        EXPECT_DOUBLE_EQ(list.named.at("KEF").second, -22.6);
    }
    // Index 3 is the case with the three possible ident columns, so a case inserted before it
    // would break this line. The columns passed over are listed with "name" first although the
    // header puts "id" first.
    const WaypointList both = ReadWaypointList(cases[3].text);
    EXPECT_EQ(DescribeIdentColumn(both), "idents from column \"ident\" (not \"name\", \"id\")");
}

// The messages quote the line, counted from one with the header included, and the headings or
// cells at fault. The size case is a single byte over the limit.
TEST(ReadWaypointList, WhatCannotBeReadIsRefusedWithItsLineAndColumns) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"a header it cannot map", "place,north,east\nGOW,55.87,-4.43\n",
         "line 1: the header names no latitude (lat, latitude, latitude_deg) column; its columns "
         "are \"place\", \"north\", \"east\""},
        {"no ident column", "lat,lon,remark\n55.87,-4.43,x\n", "has no ident column"},
        {"two latitudes", "ident,lat,latitude,lon\nGOW,55.87,55.87,-4.43\n",
         "names a column twice: the latitude as \"lat\" and \"latitude\""},
        {"a position that is not one", "ident,lat,lon\nGOW,55.87,-4.43\nKEF,north,-22.6\n",
         "line 3: \"north\", \"-22.6\" is not a latitude and longitude"},
        {"a latitude beyond the pole", "ident,lat,lon\nGOW,95.87,-4.43\n", "line 2"},
        {"a quote left open", "ident,lat,lon\n\"GOW,55.87,-4.43\n", "not closed"},
        {"nothing", "", "holds no rows"},
        {"too large", std::string(kMaxWaypointListBytes + 1, 'x'), "more than the 32 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaypointList list = ReadWaypointList(c.text);
        EXPECT_FALSE(list.ok);
        EXPECT_NE(list.error.find(c.error), std::string::npos) << list.error;
        EXPECT_TRUE(list.named.empty());
    }
}

TEST(ReadWaypointList, ElevationsEmptyCellsAndIdentsAtSeveralPlaces) {
    const WaypointList list = ReadWaypointList(
        "ident,type,latitude_deg,longitude_deg,elevation_ft\n"
        "EGLL,large_airport,51.4706,-0.461941,83\n"
        "BEL,VOR-DME,-1.38433,-48.4785,54\n"
        "BEL,VOR-DME,54.6611,-6.23,194\n"
        "EGLL,heliport,51.4706,-0.461941,83\n"
        ",closed,50.0,-1.0,\n"
        "XYZ,closed,,,\n");
    ASSERT_TRUE(list.ok) << list.error;
    EXPECT_DOUBLE_EQ(list.elevationFt.at("EGLL"), 83.0);
    EXPECT_EQ(list.named.count("EGLL"), 1u) << "the same place twice is one place";
    // An ident found at two different places is taken out of the plain list, so a simple lookup
    // cannot pick one of them by chance.
    EXPECT_EQ(list.named.count("BEL"), 0u);
    ASSERT_EQ(list.ambiguous.at("BEL").size(), 2u);
    EXPECT_EQ(list.ambiguous.at("BEL")[1].line, 4);
    // The two skipped rows are the one without an ident and the one without a position. An empty
    // cell is passed over, while a cell with unreadable text refuses the list.
    EXPECT_EQ(list.skippedRows, 2);

    // A flight plan takes the BEL nearest the point before it.
    const RouteImport route = ImportFlightPlanRoute("55N010W BEL 54N005W", list.named,
                                                    &list.ambiguous);
    ASSERT_TRUE(route.ok) << route.error;
    // From 55N 010W the BEL at 54.7N 006.2W is far nearer than the one at 1.4S 048.5W. The note
    // gives the choice in minutes: 0.6611 x 60 = 39.7 and 0.23 x 60 = 13.8.
    EXPECT_DOUBLE_EQ(route.points[1].latDeg, 54.6611);
    const std::string notes = RouteSummary(route);
    EXPECT_NE(notes.find("BEL is in the waypoint list 2 times; the one at 54 39.7N 006 13.8W "
                         "(line 4), nearest 55N010W, is used"),
              std::string::npos)
        << notes;
    // With BEL alone there is no neighbour to measure from, so the import refuses instead of
    // taking the first one listed.
    const RouteImport alone = ImportFlightPlanRoute("BEL", list.named, &list.ambiguous);
    EXPECT_FALSE(alone.ok);
    EXPECT_NE(alone.error.find("no other point of the route tells which"), std::string::npos);
}

}  // namespace
}  // namespace orvane
