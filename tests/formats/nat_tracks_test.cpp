/*
 * Feeds North Atlantic track messages to the parser and checks the tracks, points, validity and
 * TMI that come out, or the exact line and reason of a refusal. The text takes one path
 * throughout: a web page is first reduced to its message lines, these are parsed against a given
 * current time, and a parsed track is then turned into a route with a list of named points. Most
 * messages are built from the two sample parts below, changed by text replacement, so the wording
 * and line count of those samples are relied on by many expectations. The last tests cover the
 * text itself: line ends, byte-order marks and encodings.
 */
#include "formats/nat_tracks.h"

#include <gtest/gtest.h>

#include <string>

#include "base/iso_time.h"
#include "formats/html_text.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// Two parts in the published layout; the values are made up.
const char kPartOne[] =
    "171130 EGGXZOZX\n"
    "(NAT-1/2 TRACKS FLS 310/390 INCLUSIVE\n"
    "DEC 17/1130Z TO DEC 17/1900Z\n"
    "PART ONE OF TWO PARTS-\n"
    "A PIKIL 57/20 58/30 58/40 57/50 HOIST\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 310 320 330 340 350 360 370 380 390\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "B RESNO 5630/20 5730/30 5730/40 5630/50 DOTTY\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 320 340 360\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "REMARKS:\n"
    "1. TMI IS 351 AND OPERATORS ARE REMINDED TO INCLUDE THE TMI NUMBER\n"
    "AS PART OF THE OCEANIC CLEARANCE READ BACK.\n"
    "END OF PART ONE OF TWO PARTS)\n";

// Belongs to the same message as part one and so repeats its validity. Its single track mixes the
// ways a point may be written, and unlike part one it has no origin line before the parenthesis,
// so the two can be joined directly.
const char kPartTwo[] =
    "(NAT-2/2 TRACKS FLS 310/390 INCLUSIVE\n"
    "DEC 17/1130Z TO DEC 17/1900Z\n"
    "PART TWO OF TWO PARTS-\n"
    "C 55N020W 5630N03000W 5540N 5550N 42/60 CYMON\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 330 350\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "REMARKS:\n"
    "1. TMI IS 351\n"
    "END OF PART TWO OF TWO PARTS)\n";

// The messages give a month and day but no year. This fixed time, the day before the samples' DEC
// 17, is what makes the year 2026, and keeps the tests independent of the clock.
const DateTime kNow(2026, 12, 16, 12, 0, 0);

TEST(NatMessage, ReadsBothPartsTheirTracksPointsAndValidity) {
    const NatMessage m = ParseNatMessage(std::string(kPartOne) + kPartTwo, kNow);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.heading, "171130 EGGXZOZX");
    EXPECT_EQ(FormatIsoUtc(m.validFrom), "2026-12-17T11:30:00Z");
    EXPECT_EQ(FormatIsoUtc(m.validTo), "2026-12-17T19:00:00Z");
    // Both parts state the TMI in their remarks, and it is the same number in each.
    EXPECT_EQ(m.tmi, 351);
    EXPECT_EQ(m.parts, 2);
    EXPECT_EQ(m.partsRead, (std::vector<int>{1, 2}));
    // A note would be made for a part that is not in the text; with both parts there is nothing to
    // report.
    EXPECT_TRUE(m.notes.empty());
    ASSERT_EQ(m.tracks.size(), 3u);
    const NatTrack& a = m.tracks[0];
    EXPECT_EQ(a.id, "A");
    // The direction is not written out in the message. It follows from the levels: EAST LVLS is
    // NIL and WEST LVLS has values, so the track is westbound.
    EXPECT_EQ(a.direction, "west");
    EXPECT_EQ(a.line, 5);
    ASSERT_EQ(a.points.size(), 6u);
    // PIKIL is a name without a position, so it is only marked as named; the first coordinates are
    // those of 57/20 at index 1, with west longitude negative.
    EXPECT_TRUE(a.points[0].named);
    EXPECT_DOUBLE_EQ(a.points[1].latDeg, 57.0);
    EXPECT_DOUBLE_EQ(a.points[1].lonDeg, -20.0);
    // With four digits before the slash the last two are minutes: 5630/20 is 56 + 30 / 60 = 56.5
    // north.
    EXPECT_DOUBLE_EQ(m.tracks[1].points[1].latDeg, 56.5);
    // Flight-plan forms, oceanic names and a track reaching 60W.
    const NatTrack& c = m.tracks[2];
    // Four spellings are read to the same kind of point: 55N020W, 5630N03000W with minutes, 5540N
    // for 55 north 40 west, and 42/60. CYMON at the end is the sixth point.
    ASSERT_EQ(c.points.size(), 6u);
    EXPECT_DOUBLE_EQ(c.points[0].latDeg, 55.0);
    EXPECT_DOUBLE_EQ(c.points[1].latDeg, 56.5);
    EXPECT_DOUBLE_EQ(c.points[1].lonDeg, -30.0);
    EXPECT_DOUBLE_EQ(c.points[2].latDeg, 55.0);
    EXPECT_DOUBLE_EQ(c.points[2].lonDeg, -40.0);
    EXPECT_DOUBLE_EQ(c.points[4].lonDeg, -60.0);
}

TEST(NatMessage, ValidityAcrossMidnightAndTheYearEnd) {
    // Each case brings its own current time, because the same month and day belong to different
    // years depending on when the message is read.
    struct Case {
        const char* validity;
        DateTime now;
        const char* from;
        const char* to;
    };
    // The year is the one that puts the window near the current time, not simply the current year:
    // JAN 01 read on 31 December 2026 is in 2027, and DEC 31 read on 1 January 2027 is in 2026. In
    // the second case the two ends of one window fall in different years.
    const Case cases[] = {
        {"DEC 17/2330Z TO DEC 18/0800Z", kNow, "2026-12-17T23:30:00Z", "2026-12-18T08:00:00Z"},
        {"DEC 31/2330Z TO JAN 01/0800Z", DateTime(2026, 12, 31, 12, 0, 0), "2026-12-31T23:30:00Z",
         "2027-01-01T08:00:00Z"},
        // Read on New Year's Eve for the next morning: next year.
        {"JAN 01/0100Z TO JAN 01/0800Z", DateTime(2026, 12, 31, 20, 0, 0), "2027-01-01T01:00:00Z",
         "2027-01-01T08:00:00Z"},
        // Read on 1 January for the day before: last year.
        {"DEC 31/1130Z TO DEC 31/1900Z", DateTime(2027, 1, 1, 2, 0, 0), "2026-12-31T11:30:00Z",
         "2026-12-31T19:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.validity);
        // A message can be this short: the line naming the part, the levels and the remarks may
        // all be absent.
        const std::string text = std::string("(NAT-1/1 TRACKS\n") + c.validity +
                                 "\nA 57/20 58/30 58/40\nEND OF PART ONE OF ONE PART)\n";
        const NatMessage m = ParseNatMessage(text, c.now);
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(FormatIsoUtc(m.validFrom), c.from);
        EXPECT_EQ(FormatIsoUtc(m.validTo), c.to);
        // There are no remarks in this text, and -1 stands for a TMI that was not given.
        EXPECT_EQ(m.tmi, -1);
    }
}

TEST(NatMessage, APageWithTheWestboundAndEastboundMessagesGivesEachItsValidity) {
    // A complete message in one part, with its own origin and a window that starts six hours after
    // the westbound one has ended.
    const std::string east =
        "170100 CZQXZQZX\n"
        "(NAT-1/1 TRACKS FLS 320/400 INCLUSIVE\n"
        "DEC 18/0100Z TO DEC 18/0800Z\n"
        "PART ONE OF ONE PART-\n"
        "Z DOVEY 42/60 44/50 47/40 49/30 50/20 SOMAX\n"
        "EAST LVLS 320 340 360 380 400\n"
        "WEST LVLS NIL\n"
        "EUR RTS EAST NIL\n"
        "NAR NIL-\n"
        "END OF PART ONE OF ONE PART)\n";
    const NatMessage m = ParseNatMessage(std::string(kPartOne) + kPartTwo + east, kNow);
    ASSERT_TRUE(m.ok) << m.error;
    // Messages are counted, not parts: 1/2 and 2/2 together are one message and this 1/1 is the
    // second.
    EXPECT_EQ(m.messages, 2);
    ASSERT_EQ(m.tracks.size(), 4u);
    EXPECT_EQ(m.tracks[0].direction, "west");
    // A track keeps the window of the message it came from, so this one ends at 19:00 even though
    // the text as a whole runs on to the next day.
    EXPECT_EQ(FormatIsoUtc(m.tracks[0].validTo), "2026-12-17T19:00:00Z");
    const NatTrack& z = m.tracks[3];
    EXPECT_EQ(z.id, "Z");
    EXPECT_EQ(z.direction, "east");
    EXPECT_EQ(FormatIsoUtc(z.validFrom), "2026-12-18T01:00:00Z");
    // The window of the whole text runs from the earliest start to the latest end, 17 December
    // 11:30 to 18 December 08:00. It also covers 19:00 to 01:00, when none of these tracks is
    // valid, so the track's own times are the ones to use for a single track.
    EXPECT_EQ(FormatIsoUtc(m.validFrom), "2026-12-17T11:30:00Z");
    EXPECT_EQ(FormatIsoUtc(m.validTo), "2026-12-18T08:00:00Z");
    EXPECT_TRUE(m.notes.empty());
}

TEST(NatMessage, OnePartOfTwoIsReadWithANote) {
    const NatMessage m = ParseNatMessage(kPartTwo, kNow);
    // A missing part does not fail the read. The caller has to look at the notes to learn that the
    // set of tracks is incomplete.
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.notes.size(), 1u);
    EXPECT_EQ(m.notes[0], "part 1 of 2 is not in the text: its tracks are missing");
    EXPECT_EQ(m.tracks.size(), 1u);
}

TEST(NatMessage, BrokenMessagesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string head = "(NAT-1/1 TRACKS\nDEC 17/1130Z TO DEC 17/1900Z\n";
    const std::string end = "END OF PART ONE OF ONE PART)\n";
    const Case cases[] = {
        {head + "A 57/20 58/3O 58/40\n" + end,
         "line 3: \"58/3O\" of track A is not a point (57/20, 5630/20, 57N020W or a name)"},
        {head + "A 57/20 91/30\n" + end, "line 3: \"91/30\" of track A is not a point"},
        {head + "A 5760/20 58/30\n" + end, "line 3: \"5760/20\" of track A is not a point"},
        {head + "A 57/20\n" + end, "line 3: track A has fewer than two points"},
        {head + "A 57/20 58/30\nA 57/20 58/30\n" + end,
         "line 4: track A is given twice (line 3)"},
        {head + "A 57/20 58/30\nTHIS LINE MEANS NOTHING\n" + end,
         "line 4: \"THIS LINE MEANS NOTHING\" is not a line of a track message"},
        {head + "A 57/20 58/30\n", "part 1 has no \"END OF PART\" line: the text is cut short"},
        {"(NAT-1/1 TRACKS\nDEC 17/1130Z TO DEC 19/1900Z\nA 57/20 58/30\n" + end,
         "line 2: the validity \"DEC 17/1130Z TO DEC 19/1900Z\" is not a window of up to two "
         "days"},
        {"(NAT-1/1 TRACKS\nDEC 17/1130 TO DEC 17/1900Z\nA 57/20 58/30\n" + end,
         "line 2: the validity"},
        {"(NAT-1/1 TRACKS\n" + end, "no validity line"},
        {head + end, "no track"},
        // Outside a part is the page's own text, but a track there has lost its heading.
        {"EAST LVLS NIL\n", "no \"(NAT-\" heading: this is not a track message"},
        {"hello\n", "no \"(NAT-\" heading: this is not a track message"},
        {"A 57/20 58/30 58/40\n" + head + "B 57/20 58/30\n" + end,
         "line 1: track A stands outside a part of the message"},
        {"", "no \"(NAT-\" heading: this is not a track message"},
        {"(NAT-3/2 TRACKS\n", "line 1: part 3 of 2 cannot be"},
        {head + "WEST LVLS 310\n" + end, "line 3: a levels line before any track"},
        {"(NAT-1/2 TRACKS\nDEC 17/1130Z TO DEC 17/1900Z\nA 57/20 58/30\n" + end +
             "(NAT-1/2 TRACKS\n",
         "line 5: part 1 is given twice"},
        {"(NAT-1/2 TRACKS\nDEC 17/1130Z TO DEC 17/1900Z\nA 57/20 58/30\n" + end +
             "(NAT-2/2 TRACKS\nDEC 17/1200Z TO DEC 17/1900Z\n",
         "line 6: this part's validity differs from an earlier part's"},
        {"(NAT-1/1 TRACKS\nA 57/20 58/30\n" + end,
         "line 2: track A comes before its message's validity line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NatMessage m = ParseNatMessage(c.text, kNow);
        EXPECT_FALSE(m.ok);
        // A refusal leaves no tracks behind, not even the good ones read before the bad line, so a
        // caller cannot use half a message.
        EXPECT_TRUE(m.tracks.empty());
        // A search and not a full comparison, since some rows give just the start of the error.
        EXPECT_NE(m.error.find(c.error), std::string::npos) << m.error;
    }
}

TEST(NatTextFromPage, TheMessageLinesOfThePageAndPlainTextAsItIs) {
    // The parts stand in two separate blocks, one with its tags in capitals, and the first block
    // opens with a sentence that is not part of the message.
    const std::string page =
        "<html><head><title>North Atlantic Tracks</title></head><body>\n"
        "<h1>Current tracks &amp; notes</h1>\n<pre>The tracks below are valid as shown.\n" +
        std::string(kPartOne) + "\n</pre><p>Some words</p><PRE>" + std::string(kPartTwo) +
        "</PRE></body></html>";
    const std::string text = NatTextFromPage(page);
    // That sentence is inside the preformatted block, so taking the block as a whole would not be
    // enough; the lines are selected as well.
    EXPECT_EQ(text.find("valid as shown"), std::string::npos) << text;
    const NatMessage m = ParseNatMessage(text, kNow);
    ASSERT_TRUE(m.ok) << m.error << "\n" << text;
    // Track C comes from the second block, so three tracks show that the text of both blocks was
    // kept and in order.
    EXPECT_EQ(m.tracks.size(), 3u);
    EXPECT_EQ(m.heading, "171130 EGGXZOZX");

    // A reference written for a character the page must escape.
    std::string escaped = kPartOne;
    // The 14 characters replaced are exactly "TMI IS 351 AND". The ampersand now follows the
    // number directly, and the TMI must still read as 351 once the reference is resolved.
    escaped.replace(escaped.find("TMI IS 351 AND"), 14, "TMI IS 351 &amp;");
    EXPECT_EQ(ParseNatMessage(NatTextFromPage("<pre>" + escaped + "</pre>"), kNow).tmi, 351);

    // The page's words copied as text are dropped too; a stray line inside a part is still
    // refused by the reader with its number.
    const std::string pasted = std::string("hello\n") + kPartOne;
    // Equality, not just a search: the stray first line goes and everything from the origin line
    // to the final line break is left as it was.
    EXPECT_EQ(NatTextFromPage(pasted), kPartOne);
}

TEST(NatTrackRoute, NamedEndsFromTheListOrLeftOutWithANote) {
    const NatMessage m = ParseNatMessage(std::string(kPartOne) + kPartTwo, kNow);
    ASSERT_TRUE(m.ok) << m.error;
    const NatTrack& a = m.tracks[0];

    // Positions for the two named ends of track A only; a name that is not in such a list cannot
    // be placed.
    const NamedPoints list = {{"PIKIL", {56.0, -15.0}}, {"HOIST", {56.5, -56.0}}};
    const RouteImport placed = NatTrackRoute(a, list);
    ASSERT_TRUE(placed.ok) << placed.error;
    ASSERT_EQ(placed.points.size(), 6u);
    EXPECT_EQ(placed.points.front().ident, "PIKIL");
    EXPECT_DOUBLE_EQ(placed.points[1].latDeg, 57.0);
    EXPECT_DOUBLE_EQ(placed.points[1].lonDeg, -20.0);
    EXPECT_EQ(placed.points.back().ident, "HOIST");

    // Without a list both ends fall away and the four coordinate points remain, from 20W to 50W.
    // The route is still usable, but shorter than the track.
    const RouteImport oceanic = NatTrackRoute(a, {});
    ASSERT_TRUE(oceanic.ok) << oceanic.error;
    ASSERT_EQ(oceanic.points.size(), 4u);
    EXPECT_DOUBLE_EQ(oceanic.points.front().lonDeg, -20.0);
    EXPECT_DOUBLE_EQ(oceanic.points.back().lonDeg, -50.0);
    // There may be further notes after these two; the one about the start comes before the one
    // about the end.
    ASSERT_GE(oceanic.notes.size(), 2u);
    EXPECT_EQ(oceanic.notes[0], "track A: PIKIL cannot be placed; the track starts at 57/20");
    EXPECT_EQ(oceanic.notes[1], "track A: HOIST cannot be placed; the track ends at 57/50");

    // Half degrees keep their minutes.
    const RouteImport b = NatTrackRoute(m.tracks[1], {});
    // Track B loses RESNO and DOTTY in the same way, so its first point is 5630/20.
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_DOUBLE_EQ(b.points.front().latDeg, 56.5);

    NatTrack middle = a;
    // Put between 57/20 and 58/30. The zeros are not a position: a point marked as named has to be
    // looked up by its text, or the route would run by way of 0 north 0 east.
    middle.points.insert(middle.points.begin() + 2, NatTrackPoint{"GOMUP", true, 0.0, 0.0});
    // Leaving out a name at an end shortens the route, but leaving one out in the middle would
    // change its path without a word, so this fails.
    const RouteImport refused = NatTrackRoute(middle, {});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "track A: GOMUP cannot be placed (give --waypoints with it)");

    // The note names the point the route really ends at: a placed name after the last
    // coordinate point ...
    NatTrack longer = a;
    // Two names now follow the last coordinate point, HOIST and then LOMSI. The two calls below
    // place one of them each, with opposite results.
    longer.points.push_back(NatTrackPoint{"LOMSI", true, 0.0, 0.0});
    const RouteImport toHoist = NatTrackRoute(longer, {{"HOIST", {56.5, -56.0}}});
    ASSERT_TRUE(toHoist.ok) << toHoist.error;
    EXPECT_EQ(toHoist.points.back().ident, "HOIST");
    ASSERT_GE(toHoist.notes.size(), 2u);
    EXPECT_EQ(toHoist.notes[1], "track A: LOMSI cannot be placed; the track ends at HOIST");
    // ... and an unplaced name before a placed one is between the track's points: refused,
    // never flown straight past.
    const RouteImport skipped = NatTrackRoute(longer, {{"LOMSI", {55.0, -60.0}}});
    EXPECT_FALSE(skipped.ok);
    EXPECT_EQ(skipped.error, "track A: HOIST cannot be placed (give --waypoints with it)");
}

// Forms the published messages really take, beside the ones written for the page.
TEST(NatMessage, PublishedFormsAroundAndInsideTheParts) {
    const std::string part = kPartOne;
    // Works on a fresh copy each time, so the rows do not build on each other's changes. The text
    // looked for must be present, because replace throws when given the npos of a failed find.
    // Only the first occurrence changes, which for "NAR NIL-" is the one under track A.
    const auto replaced = [&](const std::string& what, const std::string& with) {
        std::string t = part;
        return t.replace(t.find(what), what.size(), with);
    };
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"the data feed's part without its parenthesis", replaced("(NAT-1/2", "NAT-1/2")},
        {"an AFTN address line before the origin line", "GG CZQXZQZX\n" + part},
        {"the page's words around the message, as a browser copies them",
         "NORTH ATLANTIC TRACKS\nLast updated at 2026/12/17 10:36 GMT\nThe following are "
         "active North Atlantic Tracks issued by Shanwick Center (EGGX).\n" +
             part + "\nClick here to see the North Atlantic Advisory\n"},
        {"a NAR line wrapped onto the next line",
         replaced("NAR NIL-", "NAR N583B N569B N571B\nN573B N575A-")},
        {"a levels line wrapped onto the next line",
         replaced("WEST LVLS 320 340 360", "WEST LVLS 320 340\n360")},
        {"a track line wrapped onto the next line", replaced("57/50 HOIST", "57/50\nHOIST")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NatMessage m = ParseNatMessage(c.text, kNow);
        ASSERT_TRUE(m.ok) << m.error;
        // Only part one is given, so just A and B are expected.
        ASSERT_EQ(m.tracks.size(), 2u);
        // In the wrapped row HOIST stands alone on a line and must join track A as its sixth
        // point. The lone 360 of another row must likewise be taken as levels and not as a new
        // track or a point.
        EXPECT_EQ(m.tracks[0].points.size(), 6u);
        EXPECT_EQ(m.tracks[0].points.back().text, "HOIST");
        EXPECT_EQ(m.tracks[1].points.size(), 6u);
        EXPECT_EQ(m.tmi, 351);
    }
    // A line of another kind inside a part still refuses the message, with its number.
    const NatMessage refused =
        ParseNatMessage(replaced("NAR NIL-", "NAR N583B\nTHIS IS NOT A NAR LINE"), kNow);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("line 10: \"THIS IS NOT A NAR LINE\""), std::string::npos)
        << refused.error;
}

// A westbound and an eastbound message read together keep their own TMI and validity.
TEST(NatMessage, EachMessageKeepsItsOwnTmiAndValidity) {
    std::string east = std::string(kPartOne);
    // Unlike the helper of the test above, this edits one text in place, so the changes add up to
    // a complete second message.
    const auto change = [&](const std::string& what, const std::string& with) {
        east.replace(east.find(what), what.size(), with);
    };
    change("171130 EGGXZOZX", "172359 CZQXZQZX");
    change("(NAT-1/2", "(NAT-1/1");
    change("DEC 17/1130Z TO DEC 17/1900Z", "DEC 18/0100Z TO DEC 18/0800Z");
    change("A PIKIL", "S PIKIL");
    change("B RESNO", "T RESNO");
    change("TMI IS 351", "TMI IS 352");
    change("END OF PART ONE OF TWO PARTS", "END OF PART ONE OF ONE PART");
    const NatMessage m = ParseNatMessage(std::string(kPartOne) + kPartTwo + east, kNow);
    ASSERT_TRUE(m.ok) << m.error;
    // One entry per message, not per part, in the order of the text.
    ASSERT_EQ(m.messageInfo.size(), 2u);
    EXPECT_EQ(m.messageInfo[0].heading, "171130 EGGXZOZX");
    EXPECT_EQ(m.messageInfo[0].tmi, 351);
    // Collected over both parts: A and B from the first, C from the second.
    EXPECT_EQ(m.messageInfo[0].trackIds, "ABC");
    EXPECT_EQ(FormatIsoUtc(m.messageInfo[0].validTo), "2026-12-17T19:00:00Z");
    EXPECT_EQ(m.messageInfo[1].heading, "172359 CZQXZQZX");
    EXPECT_EQ(m.messageInfo[1].tmi, 352);
    EXPECT_EQ(m.messageInfo[1].trackIds, "ST");
    EXPECT_EQ(FormatIsoUtc(m.messageInfo[1].validFrom), "2026-12-18T01:00:00Z");
    // Tracks are numbered through the whole text, so after A, B and C index 3 is S, the first of
    // the second message.
    EXPECT_EQ(FormatIsoUtc(m.tracks[3].validFrom), "2026-12-18T01:00:00Z");
}


// Saved by other editors and mail programs: a byte-order mark, CR LF or lone CR line ends read
// as the message itself, with the same tracks and points.
TEST(NatMessage, AByteOrderMarkAndEveryLineEndReadTheSame) {
    const std::string plain = std::string(kPartOne) + kPartTwo;
    // The plain form is parsed first and serves as the yardstick for all the variants.
    const NatMessage expected = ParseNatMessage(plain, kNow);
    ASSERT_TRUE(expected.ok) << expected.error;
    // Rewrites each line feed as the given line end and leaves every other character alone.
    auto withEnds = [&](const std::string& end) {
        std::string text;
        for (char c : plain)
            text += c == '\n' ? end : std::string(1, c);
        return text;
    };
    for (const std::string& text : {"\xEF\xBB\xBF" + plain, withEnds("\r\n"), withEnds("\r"),
                                    "\xEF\xBB\xBF" + withEnds("\r")}) {
        const NatMessage m = ParseNatMessage(text, kNow);
        ASSERT_TRUE(m.ok) << m.error;
        ASSERT_EQ(m.tracks.size(), expected.tracks.size());
        for (size_t t = 0; t < m.tracks.size(); ++t) {
            EXPECT_EQ(m.tracks[t].id, expected.tracks[t].id);
            EXPECT_EQ(m.tracks[t].points.size(), expected.tracks[t].points.size());
        }
        // The heading is the first line, directly after a byte-order mark, so this is where a mark
        // left in the text would show.
        EXPECT_EQ(m.heading, expected.heading);
    }
    // A line number in a refusal counts a CR LF once.
    std::string broken = withEnds("\r\n");
    broken.replace(broken.find("AS PART OF"), 2, "A\x01");
    const NatMessage refused = ParseNatMessage(broken, kNow);
    EXPECT_FALSE(refused.ok);
    const NatMessage refusedLf = ParseNatMessage(
        std::string(plain).replace(plain.find("AS PART OF"), 2, "A\x01"), kNow);
    EXPECT_NE(refused.error.find("line 17"), std::string::npos) << refused.error;
    // The full errors are compared, so neither the number nor the quoted line may depend on the
    // kind of line end; a stray CR in the quote would fail here.
    EXPECT_EQ(refused.error, refusedLf.error);
}

// A text that is not UTF-8 as a strict reader has it (an overlong form, a surrogate, a code
// point past U+10FFFF) is read as windows-1252, so that what is kept is valid everywhere.
TEST(NatMessage, TextThatOnlyLooksLikeUtf8IsReadAsWindows1252) {
    for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF"}) {
        // The bad bytes stand between plain text and a further byte above 0x7F, so the text is
        // converted as a whole and not only at its start.
        const std::string text = TextAsUtf8("TMI " + bad + " 0\xB0");
        EXPECT_EQ(text.find(bad), std::string::npos);
        // Converting twice must change nothing. Text that is already valid UTF-8 is passed through
        // as it is, so an unchanged second result shows the first was valid.
        EXPECT_EQ(TextAsUtf8(text), text) << "the result is valid UTF-8 itself";
    }
    // Proper UTF-8 with characters of two and three bytes has to come through untouched, or every
    // second conversion would garble it further.
    EXPECT_EQ(TextAsUtf8("caf\xC3\xA9 \xE2\x80\x93"), "caf\xC3\xA9 \xE2\x80\x93");
}

// A page that declares windows-1252 but holds bytes that code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) makes the HTML parser stop converting mid-text; what it gives back is
// still valid UTF-8, with the readable text kept (found by fuzz_nat_copy: the kept copy of such
// a page did not read back as the same text).
TEST(NatMessage, APageWithBytesItsEncodingLacksGivesValidUtf8) {
    for (const std::string bad : {"\x90\x8F\xDD\xDF", "\x8D/E ", "\x81", "\x9D\xC3\xBF\xC3\xBF"}) {
        SCOPED_TRACE(bad);
        const std::string page =
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
            "charset=windows-1252\"></head><body><pre>TMI IS 041 " + bad +
            " \xB0 EAST LVLS NIL\nWEST LVLS 310 320</pre></body></html>";
        const std::string text = HtmlText(page, true);
        // TextAsUtf8 serves as the check here: it leaves valid text alone and rewrites the rest,
        // so equality means the extracted text was valid.
        EXPECT_EQ(TextAsUtf8(text), text) << "valid UTF-8";
        // One phrase stands before the odd bytes and the other after them on the next line. Both
        // are needed, since a parser that simply gave up at those bytes would still deliver the
        // first.
        EXPECT_NE(text.find("TMI IS 041"), std::string::npos) << text;
        EXPECT_NE(text.find("WEST LVLS 310 320"), std::string::npos) << text;
    }

    // The pages as published: the track page (which declares windows-1252) gives both messages,
    // and the same text as when it declares nothing; the NOTAM page's line its NOTAM.
    const std::string page =
        testing::ReadFileBytes(testing::TestDataPath("real/nat/faa_nat_page_20160210.html"));
    const std::string text = HtmlText(page, true);
    EXPECT_EQ(TextAsUtf8(text), text);
    // One number from each of the two messages on the page, so losing either of them fails.
    EXPECT_NE(text.find("TMI IS 041"), std::string::npos);
    EXPECT_NE(text.find("TMI IS 042"), std::string::npos);
    std::string undeclared = page;
    const size_t charset = undeclared.find("charset=windows-1252");
    // Stops the test if the page no longer declares its encoding, since replace would throw on
    // npos.
    ASSERT_NE(charset, std::string::npos);
    // All 20 characters of the declaration give way to a harmless attribute, leaving the page
    // otherwise the same, so any difference in the text would come from the declaration alone.
    undeclared.replace(charset, 20, "x=y");
    EXPECT_EQ(HtmlText(undeclared, true), text);
    const std::string notam = HtmlText(testing::ReadFileBytes(
        testing::TestDataPath("real/notam/faa_2018_gps11-153_prn18_pilotweb_html.txt")));
    EXPECT_NE(notam.find("!GPS 11/153 (KNMH A0027/18)"), std::string::npos) << notam;
    EXPECT_NE(notam.find("GPS NAV PRN 18 OUT OF SERVICE 1811191400-1902162359"),
              std::string::npos)
        << notam;
}

}  // namespace
}  // namespace orvane
