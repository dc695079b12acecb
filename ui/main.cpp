// orvane-gui: the desktop application.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "base/clock.h"
#include "base/iso_time.h"
#include "core/flight_data.h"
#include "main_frame.h"
#include "orvane_app.h"
#include "orvane_view.h"
#include "pictures.h"
#include "screenshots.h"

// Reads the command line, sets up the session and runs the window until it closes. The order
// counts: a fixed clock is installed before COrvaneApp starts, while a planned departure is
// checked early but applied once the main frame exists. A time that cannot be parsed ends the
// program with 2, a failed start with 1; otherwise the event loop's result is returned.
int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setWindowIcon(pictures::ApplicationIcon());

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Orvane: FDE prediction for the oceanic phase of flight. Works in the "
                       "current folder (Orvane.dat, ALMANAC.dat, sfd.dat, outages.csv)."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption departure(
        QStringLiteral("departure"),
        QStringLiteral("Planned departure (UTC, ISO 8601) in place of the current time."),
        QStringLiteral("time"));
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Scan the departure window, open the planned pass, save pictures of the "
                       "window and its views in the folder, and quit."),
        QStringLiteral("folder"));
    const QCommandLineOption now(
        QStringLiteral("now"),
        QStringLiteral("The current time (UTC, ISO 8601) for the whole session, in place of the "
                       "system clock: the almanac's age, the default departure."),
        QStringLiteral("time"));
    options.addOption(departure);
    options.addOption(now);
    options.addOption(screenshots);
    // Qt ends the program inside this call for help, version or an unknown option, so the code
    // below sees a command line that parsed.
    options.process(qapp);

    if (options.isSet(now)) {
        std::string error;
        const std::optional<orvane::DateTime> fixed =
            orvane::ParseIsoUtc(options.value(now).toStdString(), &error);
        if (!fixed) {
            std::fprintf(stderr, "orvane-gui: --now: %s\n", error.c_str());
            return 2;
        }
        // The parsed time is captured by value, so the session's clock stands still at that
        // instant. The GPS week is computed after the source is in place, not before.
        orvane::SetClockSource([t = *fixed] { return t; });
        orvane::ComputeGpsWeek();
    }

    std::optional<orvane::DateTime> planned;
    if (options.isSet(departure)) {
        std::string error;
        planned = orvane::ParseIsoUtc(options.value(departure).toStdString(), &error);
        if (!planned) {
            std::fprintf(stderr, "orvane-gui: --departure: %s\n", error.c_str());
            return 2;
        }
    }

    COrvaneApp app;
    if (!app.InitInstance()) {
        return 1;
    }
    // Applied after InitInstance, because the view that has to show the new departure is reached
    // through the main frame.
    if (planned) {
        orvane::g_flight.departure = *planned;
        app.mainFrame()->view()->ShowDeparture();
    }
    if (options.isSet(screenshots)) {
        auto* tour = new CScreenshotTour(app.mainFrame(), options.value(screenshots));
        tour->Start();
    }
    return qapp.exec();
}
