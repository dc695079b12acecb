/*
 * Drives the real main window through one chain of steps, saves pictures along the way and ends
 * the application with an exit status. Start calculates and asks for a departure scan; its finish
 * leads to OnScanFinished, SaveAll, TakeLayer and TakeTracks, each step begun by the one before it
 * or by a signal. m_failed carries a failed save down the chain, so one bad picture does not stop
 * the later ones but makes the status 1. The example's files are named relative to the current
 * directory, the pictures go to m_folder.
 */
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <cstdio>

#include <QSlider>

#include "availability_layer_bar.h"
#include "core/flight_data.h"
#include "core/outage_window.h"
#include "core/prediction.h"
#include "main_frame.h"
#include "nat_tracks_window.h"
#include "orvane_view.h"
#include "plan_panel.h"
#include "progress_dlg.h"
#include "results_dlg.h"
#include "route_chart.h"
#include "route_map.h"
#include "satellite_outages_dlg.h"
#include "verify_record_dlg.h"
#include "window_view.h"

CScreenshotTour::CScreenshotTour(CFDE_MainFrame* frame, const QString& folder)
    : QObject(frame), m_frame(frame), m_folder(folder) {}

void CScreenshotTour::Start() {
    QDir().mkpath(m_folder);
    // The real Calculate, its dialogs answered as a user would.
    auto* answer = new QTimer(this);
    // Modal dialogs run their own event loops, in which this timer still fires; code placed after
    // OnCalculate would come too late to answer them.
    connect(answer, &QTimer::timeout, this, &CScreenshotTour::AnswerDialogs);
    answer->start(50);
    // Deferred to the event loop, because QApplication::exit has no effect before that loop runs.
    QTimer::singleShot(0, this, [this, answer] {
        m_frame->view()->OnCalculate();
        answer->stop();
        // A run can end without an unexpected dialog and still leave no new results; the origin
        // check catches that.
        if (m_failed ||
            m_frame->view()->resultsOrigin() != COrvaneView::ResultsOrigin::ThisSession) {
            std::fprintf(stderr, "orvane-gui: the example could not be calculated\n");
            QApplication::exit(1);
            return;
        }
        // Connected before the scan is asked for, so that its finish cannot be missed.
        connect(m_frame->windowView(), &CDepartureWindowView::scanFinished, this,
                &CScreenshotTour::OnScanFinished);
        m_frame->ScanDepartureWindow();
    });
}

void CScreenshotTour::AnswerDialogs() {
    // Null while no dialog is open; each cast then gives null too and the tick does nothing.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* progress = qobject_cast<CProgressDlg*>(modal)) {
        // An unfinished run is left alone; the next tick, 50 ms later, looks again.
        if (progress->finished() && progress->okButton()->isEnabled())
            progress->okButton()->click();
    } else if (auto* results = qobject_cast<CResultsDlg*>(modal)) {
        // CResultsDlg is tested before plain QDialog, which would match it as well and count it as
        // a failure.
        results->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        std::fprintf(stderr, "orvane-gui: unexpected dialog \"%s\"\n",
                     qPrintable(dialog->windowTitle()));
        // The flag is set before the dialog is closed, so Start finds it when OnCalculate returns.
        m_failed = true;
        dialog->reject();
    }
}

void CScreenshotTour::OnScanFinished() {
    const orvane::WindowScan* scan = m_frame->windowView()->scan();
    // Without a scan or a planned row no cell is opened, and the pictures are still taken.
    if (scan && scan->summary.plannedIndex >= 0) {
        // The planned speed's pass: the band is built around it.
        const orvane::PredictionResults& run = scan->runs[size_t(scan->summary.plannedIndex)];
        // The pass nearest the planned speed. With 480 kt planned and passes at 460, 470 and 480,
        // column goes 0, 1, 2 as the difference falls from 20 to 10 to 0; on a tie the earlier
        // pass stays.
        int column = 0;
        for (int p = 0; p < run.passes; ++p)
            if (std::abs(run.pass[p].speedKt - orvane::g_flight.groundSpeedKt) <
                std::abs(run.pass[column].speedKt - orvane::g_flight.groundSpeedKt))
                column = p;
        // Emitted as if the cell had been clicked, so whatever is connected to a click follows.
        emit m_frame->windowView()->heatMap()->cellClicked(scan->summary.plannedIndex, column);
    }
    // Let the docks lay themselves out and the chart animate in before the pictures.
    QTimer::singleShot(1500, this, &CScreenshotTour::SaveAll);
}

void CScreenshotTour::SaveAll() {
    const QDir folder(m_folder);
    bool ok = m_frame->grab().save(folder.filePath(QStringLiteral("main.png")));
    // ok stands last in each of these lines: put first, a failed save would short-circuit the
    // later ones and their pictures would not be tried.
    ok = m_frame->planPanel()->grab().save(folder.filePath(QStringLiteral("plan.png"))) && ok;
    ok = m_frame->windowView()->Picture().save(folder.filePath(QStringLiteral("window.png"))) && ok;
    ok =
        m_frame->routeChart()->Picture().save(folder.filePath(QStringLiteral("route-chart.png"))) &&
        ok;
    ok = m_frame->routeMap()
             ->Picture(QSize(900, 620))
             .save(folder.filePath(QStringLiteral("route-map.png"))) &&
         ok;
    // The dialogs the guide shows, over the window as they open.
    auto dialogPicture = [&](QDialog* dialog, const QString& name) {
        // Shown, not executed, so the call returns at once; processEvents then lets the dialog lay
        // itself out before it is grabbed.
        dialog->show();
        QApplication::processEvents();
        const bool saved = dialog->grab().save(folder.filePath(name));
        dialog->close();
        return saved;
    };
    CResultsDlg results(m_frame);  // the latest results, of the plan on screen
    ok = dialogPicture(&results, QStringLiteral("results.png")) && ok;
    CSatelliteOutagesDlg outages(orvane::g_outageLedger, m_frame);
    ok = dialogPicture(&outages, QStringLiteral("outages.png")) && ok;
    // Without a record in the current directory this picture is skipped, and that is no failure.
    if (QFileInfo::exists(QStringLiteral("plan-record.zip"))) {
        // File > Verify Record... on the example's record, against the signer's key.
        CVerifyRecordDlg verify(QStringLiteral("plan-record.zip"), QStringLiteral("ops-key.pem"),
                                m_frame);
        ok = dialogPicture(&verify, QStringLiteral("verify-record.png")) && ok;
    }
    m_failed = !ok;
    TakeLayer();
}

void CScreenshotTour::TakeLayer() {
    // The availability layer over the North Atlantic, at the epoch with the largest hole.
    CAvailabilityLayerBar* bar = m_frame->availabilityLayer();
    // Connected before the click and for one signal only, so a layer drawn later does not start
    // the tracks again.
    connect(bar, &CAvailabilityLayerBar::finished, this, [this, bar] {
        const orvane::AvailabilityLayer* layer = bar->layer();
        if (!layer) {
            m_failed = true;
            TakeTracks();
            return;
        }
        // Starting from -1, the first epoch is taken even when it has no holes. Hole counts of 0,
        // 3, 3 give worst = 1: the tie keeps the earlier epoch.
        int worst = 0;
        int64_t worstHoles = -1;
        for (size_t e = 0; e < layer->times.size(); ++e) {
            int64_t holes = 0;
            for (int32_t r = 0; r < layer->grid.rows; ++r)
                for (int32_t c = 0; c < layer->grid.cols; ++c)
                    holes += layer->Available(e, r, c) ? 0 : 1;
            if (holes > worstHoles)
                worstHoles = holes, worst = int(e);
        }
        bar->slider()->setValue(worst);
        const QDir folder(m_folder);
        const bool ok =
            m_frame->routeMap()
                ->Picture(QSize(900, 620))
                .save(folder.filePath(QStringLiteral("availability-layer.png")));
        // Added to the failures of SaveAll, not put in their place.
        m_failed = m_failed || !ok;
        TakeTracks();
    }, Qt::SingleShotConnection);
    bar->drawButton()->click();
}

void CScreenshotTour::TakeTracks() {
    // The example's track message with its fixes, as File > Open NAT Tracks reads them.
    QFile message(QStringLiteral("nat-tracks.txt"));
    if (!message.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "orvane-gui: nat-tracks.txt is not in the example folder\n");
        QApplication::exit(1);
        return;
    }
    // Set before the scan, whose call passes only the message and its name. The path is absolute
    // because a stored setting outlasts the current directory.
    QSettings().setValue(QStringLiteral("tracks/waypoints"),
                         QFileInfo(QStringLiteral("nat-fixes.csv")).absoluteFilePath());
    m_frame->ScanNatTracks(QString::fromUtf8(message.readAll()), QStringLiteral("nat-tracks.txt"));
    CNatTracksWindow* tracks = m_frame->tracksWindow();
    connect(tracks, &CNatTracksWindow::scanFinished, this, [this, tracks] {
        QTimer::singleShot(500, this, [this, tracks] {
            const QDir folder(m_folder);
            const bool ok = tracks->grab().save(folder.filePath(QStringLiteral("tracks.png")));
            // Also reports a picture that failed in an earlier step, since this is where the chain
            // ends.
            if (!ok || m_failed)
                std::fprintf(stderr, "orvane-gui: a picture could not be saved in %s\n",
                             qPrintable(QDir::toNativeSeparators(m_folder)));
            QApplication::exit(ok && !m_failed ? 0 : 1);
        });
    });
}
