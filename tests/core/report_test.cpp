/*
 * Pins the results page to exact text: the number and date formats, and the positioned lines that
 * BuildReportLines makes from a FlightSetup. The fixture supplies a flight with recorded results
 * and no outage; tests change the fields they are about, build the lines and compare them, either
 * as a whole page through ExpectPage or by index. No prediction is run.
 */
#include "core/report.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

// Rounding to five digits comes first, then trailing zeros are dropped while the point stays. The
// exponent form starts at 1e5 and below 1e-4: 12345.6 gives 12346. but 100000 gives 1.e+05, and
// 0.00012 stays fixed while 0.000012 does not.
TEST(FormatGcvt, FiveSignificantDigitsAlwaysWithAPoint) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {450.0, "450."},
        {15.0, "15."},
        {48.5, "48.5"},
        {-30.25, "-30.25"},
        {0.0, "0."},
        {5.0, "5."},
        {370.00003, "370."},
        {53.123456, "53.123"},
        {-179.99999, "-180."},
        {12345.6, "12346."},
        {123456.0, "1.2346e+05"},
        {100000.0, "1.e+05"},
        {0.00012, "0.00012"},
        {0.000012, "1.2e-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatGcvt(c.value), c.text);
    }
}

// The month comes before the day, and midnight is hour 0 on a 24-hour clock.
TEST(FormatReportDateTime, NoLeadingZerosExceptMinutesAndSeconds) {
    EXPECT_EQ(FormatReportDate(DateTime(2003, 1, 3, 14, 7, 5)), "1/3/2003");
    EXPECT_EQ(FormatReportTime(DateTime(2003, 1, 3, 14, 7, 5)), "14:07:05");
    EXPECT_EQ(FormatReportTime(DateTime(2003, 1, 3, 9, 0, 0)), "9:00:00");
    EXPECT_EQ(FormatReportTime(DateTime(2003, 1, 3, 0, 59, 10)), "0:59:10");
}

// The size check is fatal because the loop indexes both lists. It returns only from this helper,
// so the calling test carries on after a mismatch.
void ExpectPage(const std::vector<ReportLine>& lines, const std::vector<ReportLine>& expected) {
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(lines[i].y, expected[i].y);
        EXPECT_EQ(lines[i].text, expected[i].text);
    }
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form's departure has moved on since the calculation: the report must not use it.
        flight.departure = DateTime(2026, 12, 16, 8, 0, 0);
        flight.results = ResultsBasis{true, DateTime(2003, 1, 3, 14, 7, 5), 450.0f};
        // Filled by position: availability, latitude, longitude, duration, speed, start. The
        // middle four are all numbers, so swapped values would still compile.
        flight.fde = OutageRecord{1, 0, 0, 0, 0, DateTime(1900, 1, 1, 0, 0, 0)};
        flight.gps = flight.fde;
    }
    FlightSetup flight;
};

TEST_F(ReportTest, NoOutageGivesEightLines) {
    const std::vector<ReportLine> lines = BuildReportLines(flight);
    // Positions are fixed per entry, not packed: the FDE block starts at 1300 even when the GPS
    // block ends at 500.
    const std::vector<ReportLine> expected = {
        {0, "************ Prediction Results ************"},
        {100, "          Oceanic Phase of Flight"},
        {200, "Departure Date:                1/3/2003"},
        {300, "Departure Time:                14:07:05"},
        {400, "*********** GPS is Available ***********"},
        {500, "     No GPS Outage occurred for this flight."},
        {1300, "*********** FDE is Available ***********"},
        {1400, "     No FDE Outage occurred for this flight."},
    };
    ExpectPage(lines, expected);
}

TEST_F(ReportTest, OutageDetailsFollowTheDurationsAndVerdictsTheFlags) {
    flight.fde = OutageRecord{0, 48.5f, -30.25f, 35.0f, 450.0f, DateTime(2003, 1, 3, 15, 40, 9)};
    // Five minutes of outage with the flag at 1: the heading says available, yet the details are
    // still listed, because they depend on the duration alone.
    flight.gps = OutageRecord{1, 10.0f, 20.0f, 5.0f, 370.0f, DateTime(2003, 1, 3, 9, 0, 0)};
    const std::vector<ReportLine> lines = BuildReportLines(flight);
    const std::vector<ReportLine> expected = {
        {0, "************ Prediction Results ************"},
        {100, "          Oceanic Phase of Flight"},
        {200, "Departure Date:                1/3/2003"},
        {300, "Departure Time:                14:07:05"},
        {400, "*********** GPS is Available ***********"},
        {500, "     Details for Maximum GPS Outage"},
        {600, "Date: 1/3/2003"},
        {700, "Time: 9:00:00"},
        {800, "Duration of Outage:          5. min"},
        {900, "Ground Speed:                370. knots"},
        {1000, "Initial Latitude of Outage:  10. deg"},
        {1100, "Initial Longitude of Outage: 20. deg"},
        {1300, "********* FDE is not Available *********"},
        {1400, "     Details for Maximum FDE Outage:"},
        {1500, "Date: 1/3/2003"},
        {1600, "Time: 15:40:09"},
        {1700, "Duration of Outage:          35. min"},
        {1800, "Ground Speed:                450. knots"},
        {1900, "Initial Latitude of Outage:  48.5 deg"},
        {2000, "Initial Longitude of Outage: -30.25 deg"},
    };
    ExpectPage(lines, expected);
    for (const ReportLine& line : lines) {
        EXPECT_LT(line.text.size(), 50u);  // the report's 50-character line buffer
    }
}

TEST_F(ReportTest, ResultsWithoutARecordedDepartureSaySo) {
    // Without a known basis both values are replaced by a note, and the page keeps its eight
    // lines, so indices 2 and 3 still address date and time.
    flight.results = ResultsBasis{};
    const std::vector<ReportLine> lines = BuildReportLines(flight);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2].text, "Departure Date:                not recorded with these results");
    EXPECT_EQ(lines[3].text, "Departure Time:                not recorded with these results");
}

// Details need a duration above zero. NaN compares false with everything, so a test for greater
// than zero rejects it along with -5, whereas a test for not equal to zero would let both through.
// The GPS heading still follows its flag.
TEST_F(ReportTest, NegativeOrNotANumberDurationMeansNoDetails) {
    flight.gps.durationMin = -5.0f;
    flight.gps.available = 0;
    flight.fde.durationMin = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ReportLine> lines = BuildReportLines(flight);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4].text, "********* GPS is not Available *********");
    EXPECT_EQ(lines[5].text, "     No GPS Outage occurred for this flight.");
    EXPECT_EQ(lines[7].text, "     No FDE Outage occurred for this flight.");
}

}  // namespace
}  // namespace orvane
