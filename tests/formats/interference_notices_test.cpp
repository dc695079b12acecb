// GNSS interference areas as published (the FAA's domestic test NOTAMs, ICAO NOTAMs with a GNSS
// Q) code), typed on the command line and given as GeoJSON: read to their shape, levels and
// times, or refused with the reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/iso_time.h"
#include "core/outage_ledger.h"
#include "formats/interference_notices.h"
#include "formats/outage_notices.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// Times are compared as text, so a failed expectation prints two readable UTC stamps instead of
// the bytes of a DateTime.
std::string Iso(const DateTime& t) {
    return FormatIsoUtc(t);
}

// Gives the one area a text is expected to hold. ASSERT_* can only be used in a void function, so
// a failure is recorded with EXPECT_* and ADD_FAILURE and an empty area is returned. The caller
// therefore runs on after a failure, and has to check the size of radii, vertices or daily before
// indexing them.
InterferenceArea OnlyArea(const std::vector<NoticeUnit>& units) {
    EXPECT_EQ(units.size(), 1u);
    // The size is tested first so that units[0] is never touched on an empty list; the message
    // makes the same check before it describes the refusal.
    if (units.size() != 1 || units[0].refused || !units[0].notice.area) {
        ADD_FAILURE() << (units.empty() ? "no unit" : DescribeRefusal(units[0]));
        return InterferenceArea();
    }
    // Returned by value because the callers pass a temporary list, which is gone by the time they
    // look at the area.
    return *units[0].notice.area;
}

TEST(InterferenceNotams, TheFaaTestFormsAsPublishedAreReadToTheirBandsAndSchedule) {
    // The form of the FAA's published example (spelled out, "DECREASING IN AREA ... DEFINED
    // AS:", an estimated end) with a daily schedule, on one line as the FAA lists it.
    const InterferenceArea a = OnlyArea(ReadOutageNotices(
        "!GPS 06/001 ZAB NAV GPS (INCLUDING WAAS, GBAS, AND ADS-B) MAY NOT BE AVAILABLE WITHIN "
        "A 468NM RADIUS CENTERED AT 330702N1062540W (TCS 093044) FL400-UNL DECREASING IN AREA "
        "WITH A DECREASE IN ALTITUDE DEFINED AS: 425NM RADIUS AT FL250, 360NM RADIUS AT "
        "10000FT, 354NM RADIUS AT 4000FT AGL, 327NM RADIUS AT 50FT AGL. DLY 0300-1200 "
        "1406070300-1406101200EST\n"));
    // The id carries the word NOTAM in front of the number, while the label is the number alone.
    EXPECT_EQ(a.id, "NOTAM GPS 06/001");
    EXPECT_EQ(a.label, "GPS 06/001");
    // Seconds are given here: 330702N is 33 degrees 07 minutes 02 seconds, about 33.1172, and
    // 1062540W is about -106.4278, west being negative.
    EXPECT_NEAR(a.centreLatDeg, 33.0 + 7.0 / 60 + 2.0 / 3600, 1e-9);
    EXPECT_NEAR(a.centreLonDeg, -(106.0 + 25.0 / 60 + 40.0 / 3600), 1e-9);
    // The opening 468NM circle counts as a band of its own, followed by the four after DEFINED AS,
    // in the order of the text. The ASSERT protects the reads of radii[0] and radii[4] below.
    ASSERT_EQ(a.radii.size(), 5u);
    EXPECT_EQ(a.radii[0].radiusNm, 468);
    // A flight level is in hundreds of feet, so the FL400 of FL400-UNL becomes 40000, the altitude
    // to which the first radius belongs.
    EXPECT_EQ(a.radii[0].altitudeFt, 40000);
    EXPECT_EQ(a.radii[4].radiusNm, 327);
    EXPECT_TRUE(a.radii[4].aboveGround);
    // The digits are year, month, day, hour and minute, two each: 1406070300 is 2014-06-07 03:00.
    // The EST after the end marks it as estimated and is not a time zone, so 1200 stays 12:00 UTC.
    EXPECT_EQ(Iso(a.start), "2014-06-07T03:00:00Z");
    EXPECT_EQ(Iso(a.end), "2014-06-10T12:00:00Z");
    ASSERT_EQ(a.daily.size(), 1u);
    // Daily times are held as minutes after midnight: 0300 is 3 * 60 = 180 and 1200 is 12 * 60 =
    // 720.
    EXPECT_EQ(a.daily[0].startMin, 180);
    EXPECT_EQ(a.daily[0].endMin, 720);
    // 35000 ft lies between the 425NM band at FL250 and the 468NM band at FL400. The radius of the
    // band above is expected, with no interpolation, so the area is not made too small between two
    // published levels.
    EXPECT_EQ(RadiusAtAltitudeNm(a, 35000), 468);
}

TEST(InterferenceNotams, IcaoNotamsGiveACircleOrAPolygonWithTheirLevels) {
    // The Q) line's centre and radius, levels from F) and G), a daily schedule in D).
    const InterferenceArea circle = OnlyArea(ReadOutageNotices(
        "(A1234/26 NOTAMN\n"
        "Q) EFIN/QGAXX/IV/NBO/E/000/999/6010N02500E050\n"
        "A) EFIN B) 2612160600 C) 2612201800\n"
        "D) DLY 0600-1800\n"
        "E) GNSS SIGNAL MAY BE UNRELIABLE DUE TO INTERFERENCE.\n"
        "F) SFC G) FL450)"));
    EXPECT_EQ(circle.id, "NOTAM A1234/26");
    EXPECT_EQ(circle.label, "A1234/26");
    EXPECT_EQ(circle.shape, AreaShape::Circle);
    // In 6010N02500E050 the centre is in degrees and minutes, 60 degrees 10 minutes north and 25
    // degrees east, and the last three digits are the radius in nautical miles.
    EXPECT_NEAR(circle.centreLatDeg, 60 + 10.0 / 60, 1e-9);
    EXPECT_NEAR(circle.centreLonDeg, 25.0, 1e-9);
    ASSERT_EQ(circle.radii.size(), 1u);
    EXPECT_EQ(circle.radii[0].radiusNm, 50);
    // F) and G) win over the Q) line. Its 000/999 would leave the top unlimited, but G) FL450 sets
    // it to 45000 ft; SFC becomes 0.
    EXPECT_EQ(circle.lowerFt, 0);
    EXPECT_EQ(circle.upperFt, 45000);
    EXPECT_EQ(Iso(circle.start), "2026-12-16T06:00:00Z");
    EXPECT_EQ(Iso(circle.end), "2026-12-20T18:00:00Z");
    ASSERT_EQ(circle.daily.size(), 1u);

    // A polygon in E) (closed by its first point again), levels from the Q) line.
    const InterferenceArea polygon = OnlyArea(ReadOutageNotices(
        "(B0456/26 NOTAMN Q) EETT/QGWXX/IV/NBO/E/100/450/5900N02400E080 A) EETT\n"
        "B) 2612170000 C) 2701170000 EST E) GPS JAMMING WI AREA 5930N02300E - 5930N02600E -\n"
        "5830N02600E - 5830N02300E - 5930N02300E.)"));
    // This Q) line has a circle too, 80NM around 5900N02400E, but the points listed in E) decide
    // the shape.
    EXPECT_EQ(polygon.shape, AreaShape::Polygon);
    // Five points are written and the fifth repeats the first. The repeat is dropped, so a vertex
    // list holds each corner once and its last edge back to the first is implied.
    ASSERT_EQ(polygon.vertices.size(), 4u);
    EXPECT_NEAR(polygon.vertices[1].latDeg, 59.5, 1e-9);
    EXPECT_NEAR(polygon.vertices[1].lonDeg, 26.0, 1e-9);
    // With no F) or G) the levels come from the 100/450 of the Q) line, in hundreds of feet.
    EXPECT_EQ(polygon.lowerFt, 10000);
    EXPECT_EQ(polygon.upperFt, 45000);
    // The first point is inside the 58.5 to 59.5 by 23 to 26 degree box and its band of levels.
    // Each of the next two changes one value: 46000 ft is above the 45000 ft top, and 60.0 is
    // north of the box. That last point is only some 62NM from the Q) centre, within its 80NM, so
    // it also shows that the polygon is tested and not the circle.
    EXPECT_TRUE(HoldsPoint(polygon, 59.0, 24.5, 35000));
    EXPECT_FALSE(HoldsPoint(polygon, 59.0, 24.5, 46000));
    EXPECT_FALSE(HoldsPoint(polygon, 60.0, 24.5, 35000));
}

TEST(InterferenceNotams, IcaoPhrasingsOfTheCircleAreRead) {
    // ICAO's phraseology puts the radius after the word and names a place rather than a point
    // ("IN THE VICINITY OF (place) (radius)"); the Q) line's circle, which holds the whole area,
    // then gives the centre, and the wider radius is kept.
    const std::string q = "Q) EVRR/QGAXX/IV/NBO/E/000/999/5654N02438E100 A) EVRR B) 2405010000 "
                          "C) 2407312359 E) ";
    // The Q) circle is 100NM around 5654N02438E, which is 56.9 north. Without a centre in E) the
    // larger radius is kept: 160 against 100 gives 160, and 40 against 100 gives 100. With a
    // centre in E) its own radius stands although the Q) circle is wider, hence 10 and 25.
    const struct {
        const char* e;
        double latDeg, lonDeg, radiusNm;
        const char* note;
    } cases[] = {
        {"GNSS SIGNAL REPORTED UNRELIABLE IN THE VICINITY OF RIGA RADIUS 160NM.", 56.9,
         24 + 38.0 / 60, 160, "E) gives no centre"},
        {"GNSS MAY NOT BE AVAILABLE DUE TO INTERFERENCE RADIUS OF 40 NM AROUND RIGA.", 56.9,
         24 + 38.0 / 60, 100, "E) gives no centre"},
        {"GNSS MAY BE UNRELIABLE WI 10NM RADIUS OF PSN 565000N 0243000E.", 56 + 50.0 / 60, 24.5,
         10, ""},
        {"GPS JAMMING RADIUS 25NM CENTRED ON 565000N0243000E.", 56 + 50.0 / 60, 24.5, 25, ""},
    };
    for (const auto& c : cases) {
        // The shared Q) to C) items end in "E) ", so each row supplies just the free text and the
        // closing parenthesis completes the NOTAM.
        const std::vector<NoticeUnit> units =
            ReadOutageNotices("(A0001/24 NOTAMN " + q + c.e + ")");
        ASSERT_EQ(units.size(), 1u) << c.e;
        ASSERT_FALSE(units[0].refused) << c.e << "\n  " << units[0].reason;
        // The optional must be known to hold an area before it is dereferenced on the next line,
        // hence ASSERT and not EXPECT.
        ASSERT_TRUE(units[0].notice.area.has_value()) << c.e;
        const InterferenceArea& a = *units[0].notice.area;
        EXPECT_EQ(a.shape, AreaShape::Circle) << c.e;
        EXPECT_NEAR(a.centreLatDeg, c.latDeg, 1e-9) << c.e;
        EXPECT_NEAR(a.centreLonDeg, c.lonDeg, 1e-9) << c.e;
        ASSERT_EQ(a.radii.size(), 1u) << c.e;
        EXPECT_EQ(a.radii[0].radiusNm, c.radiusNm) << c.e;
        // No row has F) or G), so the 999 of the Q) line applies and means no upper limit.
        EXPECT_EQ(a.upperFt, kUnlimitedFt) << c.e;
        EXPECT_NE(units[0].notice.note.find(c.note), std::string::npos)
            << c.e << "\n  " << units[0].notice.note;
    }

    // The FAA's published form, the radius before the word, reads to every band as before.
    const InterferenceArea faa = OnlyArea(ReadOutageNotices(testing::ReadFileBytes(
        testing::TestDataPath("real/notam/faa_2018_gps10-155_interference_test.txt"))));
    // Outermost and highest first, as published. The flag separates the last two bands, whose
    // heights are above ground, from those above it.
    const struct {
        double radiusNm, altitudeFt;
        bool aboveGround;
    } bands[] = {{270, 40000, false}, {221, 25000, false}, {148, 10000, false},
                 {111, 4000, true},   {87, 50, true}};
    // The loop below indexes both lists with the same i, so a missing band has to stop the test
    // here.
    ASSERT_EQ(faa.radii.size(), std::size(bands));
    for (size_t i = 0; i < std::size(bands); ++i) {
        EXPECT_EQ(faa.radii[i].radiusNm, bands[i].radiusNm) << i;
        EXPECT_EQ(faa.radii[i].altitudeFt, bands[i].altitudeFt) << i;
        EXPECT_EQ(faa.radii[i].aboveGround, bands[i].aboveGround) << i;
    }
    EXPECT_NEAR(faa.centreLatDeg, 35 + 21.0 / 60 + 19.0 / 3600, 1e-9);
    EXPECT_NEAR(faa.centreLonDeg, -(116 + 34.0 / 60 + 5.0 / 3600), 1e-9);
    EXPECT_EQ(faa.upperFt, kUnlimitedFt);
    EXPECT_EQ(Iso(faa.start), "2018-10-27T18:30:00Z");
    EXPECT_EQ(Iso(faa.end), "2018-10-27T20:30:00Z");
}

TEST(InterferenceNotams, OneTextHoldsBothKindsAndALaterNotamcCancelsTheArea) {
    // The added text begins with a line break so that its "!GPS" starts a line whether or not the
    // file ends with one.
    const std::vector<NoticeUnit> units =
        ReadOutageNotices(testing::ReadFileBytes(testing::TestDataPath(
                              "real/notam/faa_2018_gps10-155_interference_test.txt")) +
                          "\n!GPS 10/160 GPS PRN 18 OTS WEF 1810271800-1810272200\n");
    ASSERT_EQ(units.size(), 2u);
    ASSERT_TRUE(AllRead(units));
    EXPECT_TRUE(units[0].notice.area.has_value());
    // An outage NOTAM fills the list of PRNs, an interference NOTAM the area; this is how the two
    // kinds are told apart in one list of units.
    EXPECT_EQ(units[1].notice.prns, std::vector<int32_t>{18});

    OutageLedger ledger;
    for (const NoticeOutcome& o : ApplyOutageNotices(ledger, NoticesOf(units)))
        EXPECT_FALSE(o.refused) << o.text;
    // One call sorts the notices into two lists of the ledger: the interference area goes to areas
    // and the PRN 18 outage to entries. Neither shows up in the other's count.
    ASSERT_EQ(ledger.areas.size(), 1u);
    EXPECT_EQ(ledger.entries.size(), 1u);
    EXPECT_EQ(ActiveAreas(ledger).size(), 1u);

    // The ICAO form of the same area may be cancelled by a NOTAMC, pasted again: unchanged.
    OutageLedger icao;
    // Used three times below: read fresh, pasted again after its cancellation, and then as the
    // notice to be replaced in a second ledger.
    const std::string notamn =
        "(A0758/18 NOTAMN Q) KZOA/QGAXX/IV/NBO/E/000/999/3521N11634W270 A) KZOA B) 1810271830 "
        "C) 1810272030 E) GPS MAY NOT BE AVBL DUE TO INTERFERENCE TESTING.)";
    ApplyOutageNotices(icao, NoticesOf(ReadOutageNotices(notamn)));
    ASSERT_EQ(ActiveAreas(icao).size(), 1u);
    // The notice to cancel is the number after NOTAMC, A0758/18, and not the cancelling notice's
    // own A0760/18. It needs no C) item and no area.
    const std::vector<NoticeOutcome> cancel = ApplyOutageNotices(
        icao, NoticesOf(ReadOutageNotices("(A0760/18 NOTAMC A0758/18 Q) KZOA/QGAXX A) KZOA "
                                          "B) 1810271900 E) INTERFERENCE TESTING CANCELLED)")));
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_TRUE(cancel[0].changed) << cancel[0].text;
    EXPECT_TRUE(ActiveAreas(icao).empty());
    // The same NOTAMN again must not bring the area back to life. The cancelled area stays in the
    // ledger, so areas still counts 1 while ActiveAreas leaves it out.
    ApplyOutageNotices(icao, NoticesOf(ReadOutageNotices(notamn)));
    EXPECT_TRUE(ActiveAreas(icao).empty());
    ASSERT_EQ(icao.areas.size(), 1u);

    // A NOTAMR puts its area in the replaced one's place.
    OutageLedger replaced;
    ApplyOutageNotices(replaced, NoticesOf(ReadOutageNotices(notamn)));
    ApplyOutageNotices(replaced,
                       NoticesOf(ReadOutageNotices(
                           "(A0761/18 NOTAMR A0758/18 Q) KZOA/QGAXX/IV/NBO/E/000/999/"
                           "3521N11634W300 A) KZOA B) 1810271830 C) 1810272130 E) GPS MAY NOT "
                           "BE AVBL DUE TO INTERFERENCE TESTING.)")));
    // Only the replacement is active. The radius of 300 instead of 270 shows that the area itself
    // was exchanged and not just its label.
    const std::vector<InterferenceArea> now = ActiveAreas(replaced);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].label, "A0761/18");
    EXPECT_EQ(now[0].radii[0].radiusNm, 300);
}

TEST(InterferenceNotams, BrokenAreasAreRefusedWithTheirReasons) {
    // Stops just before the radius, so a row completes it with the radius, centre, levels and
    // times, and can break one of them while the rest stays readable.
    const std::string head = "!GPS 10/155 ZOA NAV GPS MAY NOT BE AVBL WI A ";
    // Some faults are in a single figure: 359919N has 99 minutes, 1813271830 has month 13, and
    // 2530-2600 has hours past the end of the day. The row with its two times swapped has valid
    // times in the wrong order. In the last row the Q) levels are usable, yet an unreadable G)
    // refuses the notice instead of falling back on them.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {head + "270NM RADIUS (HEC339034) FL400-UNL. 1810271830-1810272030", "no centre"},
        {head + "270NM RADIUS CENTERED AT 359919N1163405W FL400-UNL. 1810271830-1810272030",
         "not a latitude and longitude"},
        {head + "270NM RADIUS CENTERED AT 352119N1163405W FL400-UNL.", "gives no times"},
        {head + "270NM RADIUS CENTERED AT 352119N1163405W FL400-UNL. 1810272030-1810271830",
         "is not after the start"},
        {head + "270NM RADIUS CENTERED AT 352119N1163405W FL400-UNL. 1813271830-1813272030",
         "dates and times that exist"},
        {head + "0NM RADIUS CENTERED AT 352119N1163405W FL400-UNL. 1810271830-1810272030",
         "is not above 0"},
        {head + "270NM RADIUS CENTERED AT 352119N1163405W FL400-UNL, 221NM RADIUS AT FLXYZ. "
                "1810271830-1810272030",
         "level of"},
        {head + "270NM RADIUS CENTERED AT 352119N1163405W FL400-UNL. DLY 2530-2600 "
                "1810271830-1810272030",
         "not two times of day"},
        {"!GPS 10/155 ZOA NAV GPS UNRELIABLE NORTH OF LINE FROM 7000N150000W TO 6400N16400W "
         "RADIUS. 1810271830-1810272030",
         "radius"},
        {"(A1234/26 NOTAMN Q) EFIN/QGAXX/IV/NBO/E/000/999 A) EFIN B) 2612160600 C) 2612201800 "
         "E) GNSS JAMMING.)",
         "gives no area"},
        {"(A1234/26 NOTAMN Q) EFIN/QGAXX/IV/NBO/E/000/999/6010N02500E050 A) EFIN B) 2612160600 "
         "C) 2612201800 E) GNSS JAMMING. F) SFC G) HIGH)",
         "G)"},
    };
    for (const auto& c : cases) {
        const std::vector<NoticeUnit> units = ReadOutageNotices(c.text);
        // A broken notice still comes back as one unit, marked as refused and with its reason, so
        // that nothing in the text disappears silently.
        ASSERT_EQ(units.size(), 1u) << c.text;
        EXPECT_TRUE(units[0].refused) << c.text;
        EXPECT_NE(units[0].reason.find(c.reason), std::string::npos)
            << c.text << "\n  " << units[0].reason;
    }
}

TEST(TypedAreas, CommandLineAreasAreCirclesOrPolygonsWithLevelsAndTimes) {
    // The parts are the place, the radius, the levels and the time span, parted by spaces. The
    // span is two ISO times joined by a slash.
    const AreaReading circle =
        ParseAreaArgument("5330N02000W 120NM FL250-UNL 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z");
    ASSERT_FALSE(circle.refused) << circle.reason;
    EXPECT_EQ(circle.area.shape, AreaShape::Circle);
    EXPECT_NEAR(circle.area.centreLatDeg, 53.5, 1e-9);
    EXPECT_NEAR(circle.area.centreLonDeg, -20.0, 1e-9);
    EXPECT_EQ(circle.area.lowerFt, 25000);
    EXPECT_EQ(circle.area.upperFt, kUnlimitedFt);

    // Here the places are decimal degrees, latitude first, and the levels are in lower case. A
    // daily schedule may follow the span.
    const AreaReading polygon = ParseAreaArgument(
        "53.5,-20 54.5,-20 54.5,-18 sfc-fl450 2026-12-16T10:00:00Z/2026-12-17T10:00:00Z DLY "
        "0600-1800");
    ASSERT_FALSE(polygon.refused) << polygon.reason;
    // Three corners are the fewest that make an area, and here the first is not repeated to close
    // it.
    EXPECT_EQ(polygon.area.vertices.size(), 3u);
    EXPECT_EQ(polygon.area.daily.size(), 1u);

    // The radius in the fourth row is spelled with a letter O. In the row with two places there is
    // no radius, so they are taken as corners of a polygon and are one short. Words left over
    // after a complete area refuse the whole argument instead of being ignored.
    const struct {
        const char* text;
        const char* reason;
    } broken[] = {
        {"120NM FL250-UNL 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z", "gives no place"},
        {"5330N02000W 120NM 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z", "no levels"},
        {"5330N02000W 120NM FL250-UNL", "no time span"},
        {"5330N02000W 12ONM FL250-UNL 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z", "radius"},
        {"5330N02000W 120NM FL450-FL250 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z",
         "do not make a band"},
        {"5330N02000W 120NM FL250-UNL 2026-12-16T18:00:00Z/2026-12-16T10:00:00Z",
         "is not after the start"},
        {"5330N02000W 5430N02000W FL250-UNL 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z",
         "3 points or more"},
        {"5330N02000W 120NM FL250-UNL 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z ; rm -rf /",
         "is not a place"},
    };
    for (const auto& c : broken) {
        const AreaReading r = ParseAreaArgument(c.text);
        EXPECT_TRUE(r.refused) << c.text;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.text << "\n  " << r.reason;
    }
}

TEST(TypedAreas, GeoJsonPolygonsAreReadAllOrNothing) {
    const std::string good = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"name": "Baltic jamming", "from": "2026-12-16T00:00:00Z",
       "to": "2026-12-31T00:00:00Z", "lower": "SFC", "upper": "UNL"},
       "geometry": {"type": "Polygon", "coordinates": [[[20, 55], [24, 55], [24, 58], [20, 58], [20, 55]]]}},
      {"type": "Feature", "properties": {"from": "2026-12-16T00:00:00Z", "to": "2026-12-17T00:00:00Z",
       "lower": 0, "upper": "FL450", "radius_nm": 40, "daily": "0600-1800"},
       "geometry": {"type": "Point", "coordinates": [-20.5, 53.25]}}]})";
    // The two features cover both geometries: a Polygon with its levels as text, and a Point that
    // becomes a circle through radius_nm, with its lower level as a plain number and its upper one
    // as a flight level.
    const AreaFileResult read = ReadAreaGeoJson(good, "areas.geojson");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.areas.size(), 2u);
    EXPECT_EQ(read.areas[0].label, "Baltic jamming");
    // The ring has five positions, the fifth closing it; the repeat is dropped here as it is for a
    // NOTAM's polygon.
    EXPECT_EQ(read.areas[0].vertices.size(), 4u);
    EXPECT_NEAR(read.areas[0].vertices[2].latDeg, 58, 1e-12);  // [lon, lat] as GeoJSON orders
    EXPECT_EQ(read.areas[1].shape, AreaShape::Circle);
    EXPECT_NEAR(read.areas[1].centreLonDeg, -20.5, 1e-12);
    EXPECT_EQ(read.areas[1].upperFt, 45000);

    // Several rows have a ring of three positions that is not closed, and are still expected to
    // fail for their own fault, such as a missing "to" or a second ring, which would be a hole. In
    // the last row 95 is refused because the second number of a position is the latitude; as a
    // longitude it would be in range.
    const struct {
        const char* text;
        const char* error;
    } broken[] = {
        {"[1, 2]", "not a GeoJSON object"},
        {R"({"type":66633324.666660})", "not FeatureCollection or Feature"},
        {R"({"type": "Feature", "properties": {"from": 1, "to": [], "lower": {}, "upper": null},
            "geometry": {"type": 5, "coordinates": "x"}})",
         "\"from\""},
        {R"({"type": "FeatureCollection", "features": []})", "no features"},
        {R"({"type": "Feature", "properties": {"from": "2026-12-16T00:00:00Z", "lower": 0,
            "upper": "UNL"}, "geometry": {"type": "Polygon", "coordinates": [[[0,0],[1,0],[1,1]]]}})",
         "feature 1: it has no \"to\""},
        {R"({"type": "Feature", "properties": {"from": "2026-12-16T00:00:00Z", "to":
            "2026-12-17T00:00:00Z", "lower": "LOW", "upper": "UNL"}, "geometry": {"type":
            "Polygon", "coordinates": [[[0,0],[1,0],[1,1]]]}})",
         "\"lower\""},
        {R"({"type": "Feature", "properties": {"from": "2026-12-16T00:00:00Z", "to":
            "2026-12-17T00:00:00Z", "lower": 0, "upper": "UNL"}, "geometry": {"type":
            "LineString", "coordinates": [[0,0],[1,0]]}})",
         "LineString"},
        {R"({"type": "Feature", "properties": {"from": "2026-12-16T00:00:00Z", "to":
            "2026-12-17T00:00:00Z", "lower": 0, "upper": "UNL"}, "geometry": {"type":
            "Polygon", "coordinates": [[[0,0],[1,0],[1,1]], [[0.2,0.2],[0.3,0.2],[0.3,0.3]]]}})",
         "holes"},
        {R"({"type": "Feature", "properties": {"from": "2026-12-16T00:00:00Z", "to":
            "2026-12-17T00:00:00Z", "lower": 0, "upper": "UNL"}, "geometry": {"type":
            "Polygon", "coordinates": [[[0,0],[1,0],[1,95]]]}})",
         "not a place on the earth"},
    };
    for (const auto& c : broken) {
        const AreaFileResult r = ReadAreaGeoJson(c.text, "f");
        EXPECT_FALSE(r.ok) << c.text;
        // A failed read hands back no areas at all, so a caller cannot go on with part of a file.
        EXPECT_TRUE(r.areas.empty());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << "\n  " << r.error;
    }
}

}  // namespace
}  // namespace orvane
