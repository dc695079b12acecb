/*
 * Runs the main form: it loads route, almanac and outage windows into the shared flight data,
 * takes edits of the departure and setup, and leads a calculation through its checks to the
 * results, the results file and the printer. The view itself keeps the paths and hashes of the
 * route and almanac; CopyPlan joins them with the shared data into a plan whose stamp later tells
 * whether the results still belong to what is on screen. Changes of the inputs emit planChanged,
 * so that listeners can compare again. OnInitialUpdate has to load a route before the rest is of
 * use.
 */
#include "orvane_view.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "almanac_age_dlg.h"
#include "base/calendar.h"
#include "base/notifier.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/outage_ledger.h"
#include "core/report.h"
#include "departure_pickers.h"
#include "download_dlg.h"
#include "file_dialogs.h"
#include "files/almanac_download.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/file_lock.h"
#include "files/flight_setup_file.h"
#include "files/outage_file.h"
#include "files/route_file.h"
#include "files/sha256.h"
#include "flight_setup_dlg.h"
#include "formats/almanac_formats.h"
#include "formats/route_export.h"
#include "formats/route_import.h"
#include "import_route_dlg.h"
#include "nanu_update_dlg.h"
#include "orvane_doc.h"
#include "progress_dlg.h"
#include "report_printer.h"
#include "results_dlg.h"
#include "satellite_outages_dlg.h"

using namespace orvane;

namespace {

const QString kRouteFilter = QStringLiteral("Routes (*.dat *.txt);;All files (*)");
const QString kImportFilter =
    QStringLiteral("Flight plans, GPX and CSV (*.txt *.fpl *.gpx *.csv);;All files (*)");

}  // namespace

// The default stands in only while the key is absent; an address that was stored is returned as it
// is.
QString AlmanacUrlSetting() {
    return QSettings()
        .value(QStringLiteral("almanac/url"), QString::fromStdString(DefaultAlmanacUrl()))
        .toString();
}

// Gives either a complete stored profile or the default one. A missing mask angle, baro or range
// sigma keeps the default's value, but a profile without a name, or one CheckReceiverProfile
// objects to, is dropped whole rather than mended field by field.
orvane::ReceiverProfile ReceiverSetting() {
    QSettings settings;
    orvane::ReceiverProfile r;
    // The name key shows that a profile was ever saved; without it the other keys are not looked
    // at.
    if (!settings.contains(QStringLiteral("receiver/name")))
        return r;
    r.name = settings.value(QStringLiteral("receiver/name")).toString().toStdString();
    r.alertIndex =
        ParsePhase(settings.value(QStringLiteral("receiver/phase")).toString().toStdString());
    r.maskDeg = settings.value(QStringLiteral("receiver/maskDeg"), r.maskDeg).toDouble();
    r.baro = settings.value(QStringLiteral("receiver/baro"), r.baro).toBool();
    r.rangeSigmaM =
        settings.value(QStringLiteral("receiver/rangeSigmaM"), r.rangeSigmaM).toDouble();
    // Only the exact text "FD" means detection only; a missing key or any other text reads as FDE.
    r.detectionOnly =
        settings.value(QStringLiteral("receiver/function")).toString() == QLatin1String("FD");
    ParseAdsbSource(settings.value(QStringLiteral("receiver/adsb")).toString().toStdString(),
                    &r.adsb);
    // CheckReceiverProfile answers with an empty text when it has no objection, hence the
    // negation.
    if (r.name.empty() || !CheckReceiverProfile(r).empty())
        return orvane::ReceiverProfile();
    return r;
}

// Writes the same keys that ReceiverSetting reads, so a key or text changed here must change there
// too. Phase, function and ADS-B source go in as text keys instead of numbers.
void SaveReceiverSetting(const orvane::ReceiverProfile& r) {
    QSettings settings;
    settings.setValue(QStringLiteral("receiver/name"), QString::fromStdString(r.name));
    settings.setValue(QStringLiteral("receiver/phase"),
                      QString::fromLatin1(PhaseKey(r.alertIndex)));
    settings.setValue(QStringLiteral("receiver/maskDeg"), r.maskDeg);
    settings.setValue(QStringLiteral("receiver/baro"), r.baro);
    settings.setValue(QStringLiteral("receiver/rangeSigmaM"), r.rangeSigmaM);
    settings.setValue(QStringLiteral("receiver/function"),
                      r.detectionOnly ? QStringLiteral("FD") : QStringLiteral("FDE"));
    settings.setValue(QStringLiteral("receiver/adsb"), QString::fromLatin1(AdsbSourceKey(r.adsb)));
}

// The widgets are made without a parent and get one when their layout is installed on this form,
// which then owns them. Both paths start as bare file names, so they mean the working folder until
// the user opens another file.
COrvaneView::COrvaneView(COrvaneDoc* document, QWidget* parent)
    : QWidget(parent),
      m_document(document),
      m_list(new QTreeWidget),
      m_date(MakeDeparturePicker()),
      m_time(MakeDepartureTimePicker()),
      m_setup(new QPushButton(QStringLiteral("Setup"))),
      m_calculate(new QPushButton(QStringLiteral("Calculate"))),
      m_almanacInfo(new QLabel),
      m_filesInfo(new QLabel),
      m_lastSessionBar(new CLastSessionBar),
      m_routePath(QString::fromLatin1(kRouteFileName)),
      m_almanacPath(QString::fromLatin1(kAlmanacFileName)) {
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(380, 120);

    auto* depart = new QGroupBox(QStringLiteral("Depart"));
    auto* pickers = new QGridLayout(depart);
    auto* dateLabel = new QLabel(QStringLiteral("Date(UTC):"));
    auto* timeLabel = new QLabel(QStringLiteral("Time(UTC):"));
    dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pickers->addWidget(dateLabel, 0, 0);
    pickers->addWidget(m_date, 0, 1);
    pickers->addWidget(timeLabel, 1, 0);
    pickers->addWidget(m_time, 1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(depart);
    bottom->addSpacing(12);
    bottom->addWidget(m_setup, 0, Qt::AlignVCenter);
    bottom->addWidget(m_calculate, 0, Qt::AlignVCenter);
    bottom->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(m_lastSessionBar);
    // Shown on screen only: the report never prints the form.
    layout->addWidget(new QLabel(QStringLiteral("Route (by waypoints):")));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_almanacInfo);
    m_filesInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_filesInfo->setWordWrap(true);
    layout->addWidget(m_filesInfo);
    layout->addSpacing(8);
    layout->addLayout(bottom);

    // Connected last, so nothing set on the pickers while the form is built can reach the shared
    // departure.
    connect(m_calculate, &QPushButton::clicked, this, &COrvaneView::OnCalculate);
    connect(m_setup, &QPushButton::clicked, this, &COrvaneView::OnSetup);
    connect(m_date, &QDateEdit::dateChanged, this, &COrvaneView::OnDepartureDateChange);
    connect(m_time, &QTimeEdit::timeChanged, this, &COrvaneView::OnDepartureTimeChange);
}

// Loads what a plan needs, in order: receiver, saved results, route, almanac, outage windows,
// departure. Only the lack of a route makes it return false; a missing almanac or an unusable
// outage file still lets the form open, and OnCalculate checks both again.
bool COrvaneView::OnInitialUpdate() {
    g_receiver = ReceiverSetting();
    // Taken now because OnSetup replaces the remembered inputs; OfferLastSession shows this copy
    // later.
    m_lastSessionKnown = RememberedSessionInputs(&m_lastSession);
    // Results read from the file come without the plan they were calculated with, so they are
    // marked as an earlier session's and ResultsNote treats them as such.
    if (LoadFlightSetup() == FlightSetupSource::Loaded)
        m_resultsOrigin = ResultsOrigin::EarlierSession;
    // LoadRoute has already said what is wrong with the file when OfferRoute asks for another;
    // false comes back only after the user quits that question.
    if (!LoadRoute() && !OfferRoute()) {
        return false;
    }
    // A load result of 0 leads to the download. A successful download points m_almanacPath at the
    // default file, so the second ReloadAlmanac reads what was just fetched.
    if (!ReloadAlmanac()) {
        if (DownloadAlmanacWithoutFreezing() && ReloadAlmanac() == 1) {
            ShowDownloadSuccess();
        }
    }
    // Has to follow the route, because the outage file's name is derived from the route's path.
    ReloadOutageWindows(false);
    ShowDeparture();
    return true;
}

void COrvaneView::OfferLastSession() {
    if (m_lastSessionKnown)
        m_lastSessionBar->Offer(m_lastSession);
    // The unique connection lets this be called again without planChanged being emitted twice for
    // one click.
    connect(m_lastSessionBar, &CLastSessionBar::applied, this, &COrvaneView::planChanged,
            Qt::UniqueConnection);
}

// Reads the outage file that goes with the current route and puts its ledger in the shared data.
// The argument changes only the advice at the end of the message. Either way m_outagesUsable is
// set and planChanged emitted, so listeners never keep comparing with the windows of the previous
// route.
bool COrvaneView::ReloadOutageWindows(bool beforeCalculate) {
    const std::string path = OutageFileFor(m_routePath.toStdString()).string();
    const OutageFileResult file = ReadOutageFile(path);
    if (!file.ok) {
        // Running without an announced outage would make the prediction optimistic.
        Notifier().ShowMessage("The outage windows in " + path + " cannot be used:\n" + file.error +
                                   (beforeCalculate ? "\nMend the file or replace it through "
                                                      "Flight Setup > Satellite Outages."
                                                    : "\nCalculate is refused until the file "
                                                      "is mended."),
                               "", MessageIcon::Stop, MessageButtons::Ok);
        // The windows of another route's ledger are not this route's.
        SetOutageLedger(OutageLedger(), path);
        m_outagesUsable = false;
        emit planChanged();
        return false;
    }
    SetOutageLedger(file.ledger, path);
    m_outagesUsable = true;
    emit planChanged();
    return true;
}

// Works on a copy of the shared ledger; planChanged is emitted only when the update was made and
// also stored.
void COrvaneView::OnUpdateOutages() {
    // After an earlier failure the shared ledger is empty, and an update based on it would not
    // hold the file's windows. The file is therefore read again first, and nothing happens while
    // it stays unusable.
    if (!m_outagesUsable && !ReloadOutageWindows(true))
        return;
    // Kept unchanged beside the edited copy, since StoreOutageLedger needs both the ledger the
    // edit started from and the one it ended with.
    const OutageLedger base = g_outageLedger;
    OutageLedger ledger = base;
    if (UpdateOutagesFromArchive(this, &ledger) && StoreOutageLedger(this, base, ledger))
        emit planChanged();
}

// Fills the list and the shared route from m_routePath. The list is emptied before the file is
// read, so after a failure it stays empty until a later load succeeds, while the shared route is
// touched only by ApplyRoute, once the file has been found usable. The caller sets m_routePath
// beforehand and puts it back if this fails.
bool COrvaneView::LoadRoute() {
    m_list->clear();
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Waypoint ID"), QStringLiteral("Waypoint Type"),
                             QStringLiteral("Latitude"), QStringLiteral("Longitude")});
    const int widths[4] = {90, 105, 85, 85};
    const Qt::Alignment alignments[4] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                         Qt::AlignRight};
    for (int c = 0; c < 4; ++c) {
        m_list->setColumnWidth(c, widths[c]);
        m_list->headerItem()->setTextAlignment(c, alignments[c] | Qt::AlignVCenter);
    }

    const RouteReadResult route = ReadRouteFile(m_routePath.toStdString());
    // Tested before ok, so that a missing file gets its own text and not a parse error.
    if (route.missing) {
        Notifier().ShowMessage(kNoRouteText, "", MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    if (!route.ok) {
        Notifier().ShowMessage(
            "The route file " + m_routePath.toStdString() + " cannot be used:\n" + route.error, "",
            MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    ApplyRoute(route);
    // The hash stands for the route's content in plan copies and is stored with the results, so
    // the same path with other content counts as another route.
    m_routeSha256 = FileSha256Hex(m_routePath.toStdString());
    for (const RouteRow& row : route.rows) {
        auto* item = new QTreeWidgetItem(m_list);
        const QString texts[4] = {
            QString::fromStdString(row.ident), QString::fromStdString(row.type),
            QString::fromStdString(row.latitudeText), QString::fromStdString(row.longitudeText)};
        for (int c = 0; c < 4; ++c) {
            item->setText(c, texts[c]);
            item->setTextAlignment(c, alignments[c] | Qt::AlignVCenter);
        }
    }
    return true;
}

int COrvaneView::ReloadAlmanac() {
    // The satellites the user removed stay removed whichever way the almanac arrives (a file
    // chosen, an update, the download Calculate offers): loading rebuilds the table from the
    // file, so the choice is taken over. One the new almanac does not list is named.
    // (At start-up there is no choice yet: the tables are another run's.)
    std::vector<int> removed;
    // The loop runs over PRN 1 to 32, which index the tables directly. Testing m_almanacLoaded in
    // the condition makes it run zero times on the first load.
    for (int prn = 1; prn <= 32 && m_almanacLoaded; ++prn) {
        // A satellite the almanac itself reports unhealthy has another health value and is not
        // collected, so the new file decides about it afresh.
        if (g_satelliteStatus[prn].listed && g_almanac[prn].health == kHealthDeselected)
            removed.push_back(prn);
    }
    const int loaded = LoadAlmanac(m_almanacPath.toStdString());
    // Set whatever LoadAlmanac returned; it says that the tables are now this session's, not that
    // they hold a usable almanac.
    m_almanacLoaded = true;
    QStringList dropped;
    for (int prn : removed) {
        // For example, with PRN 5 and 12 removed and a new file that lists only 5, PRN 5 is
        // removed again and 12 ends up in the message. Both the selected flag and the health must
        // be set: the next reload recognises a removed satellite by its health.
        if (g_satelliteStatus[prn].listed) {
            g_satelliteStatus[prn].selected = 0;
            g_almanac[prn].health = kHealthDeselected;
        } else {
            dropped << QString::number(prn);
        }
    }
    m_almanacSha256 = FileSha256Hex(m_almanacPath.toStdString());
    ShowAlmanacInfo();
    // With no almanac week there is no new almanac to speak of, and every removed satellite would
    // be named.
    if (!dropped.isEmpty() && g_flight.almanacWeek != kNoAlmanacWeek) {
        Notifier().ShowMessage(
            QStringLiteral("The new almanac does not list PRN %1, removed from the plan before: "
                           "%2 no longer removed.")
                .arg(dropped.join(QStringLiteral(", ")),
                     dropped.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"))
                .toStdString(),
            "", MessageIcon::Information, MessageButtons::Ok);
    }
    return loaded;
}

// The paths may be relative to the working folder; they are shown in full so the user sees which
// file is really in use.
void COrvaneView::ShowFilesInfo() {
    const auto shown = [](const QString& path) {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    m_filesInfo->setText(QStringLiteral("Route file: %1\nAlmanac file: %2")
                             .arg(shown(m_routePath), shown(m_almanacPath)));
}

// Refreshes both labels after a load. planChanged goes out before the early return, so losing the
// almanac is announced as well as gaining one.
void COrvaneView::ShowAlmanacInfo() {
    ShowFilesInfo();
    emit planChanged();
    if (g_flight.almanacWeek == kNoAlmanacWeek) {
        m_almanacInfo->setText(QStringLiteral("Almanac: none loaded"));
        return;
    }
    m_almanacInfo->setText(QStringLiteral("Almanac: week %1, %2 satellites")
                               .arg(g_flight.almanacWeek)
                               .arg(ListedSatelliteCount()));
}

// Copies the shared departure to the pickers, the reverse of the two handlers below. The leading
// :: is needed to reach the free function, which this member of the same name hides.
void COrvaneView::ShowDeparture() {
    ::ShowDeparture(m_date, m_time, g_flight.departure);
    emit planChanged();
}

// Builds the new departure from the old one and the picked date, so the time picker need not be
// read here; OnDepartureTimeChange does the same with the time.
void COrvaneView::OnDepartureDateChange() {
    g_flight.departure = WithDate(g_flight.departure, m_date->date());
    emit planChanged();
}

void COrvaneView::OnDepartureTimeChange() {
    g_flight.departure = WithTime(g_flight.departure, m_time->time());
    emit planChanged();
}

// Fetches the almanac file but does not load it: the caller follows a true result with
// ReloadAlmanac. On failure neither m_almanacPath nor the tables have changed, so the almanac in
// use stays.
bool COrvaneView::DownloadAlmanacWithoutFreezing() {
    Notifier().ShowMessage(kDownloadWaitText, kDownloadWaitCaption, MessageIcon::Information,
                           MessageButtons::Ok);
    DownloadOptions options;
    options.url = AlmanacUrlSetting().toStdString();
    // The wait message has just been shown above, so the dialog must not show it again.
    options.showWaitMessage = false;
    CDownloadDlg download(options, this);
    if (!download.Run().ok)
        return false;
    // The download is the almanac asked for, whatever file was in use before.
    m_almanacPath = QString::fromLatin1(kAlmanacFileName);
    return true;
}

void COrvaneView::ShowDownloadSuccess() {
    Notifier().ShowMessage(kDownloadSuccessText, kDownloadSuccessCaption, MessageIcon::Information,
                           MessageButtons::Ok);
}

// Some settings are applied by the dialog as they are edited, the others sit in its members until
// it is accepted and are copied to the shared data here. Both ways out remember the session's
// inputs and emit planChanged.
void COrvaneView::OnSetup() {
    CFlightSetupDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted) {
        // Satellites removed, outage windows and the departure take effect in the dialog
        // itself, whichever way it is closed; the views compare themselves with them.
        RememberSessionInputs(CurrentSessionInputs());
        emit planChanged();
        return;
    }
    // From here on the values exist only in the dialog; a new setting of this kind has to be
    // copied here or it is lost when the dialog closes.
    g_flight.maxAllowedOutageMin = dlg.m_maxOutageMin;
    g_routeSpaceNm = dlg.m_routeSpace;
    g_flight.groundSpeedKt = dlg.m_groundSpeed;
    g_receiver = dlg.m_receiver;
    g_flight.cruiseLevelFt = dlg.m_cruiseLevelFt;
    g_flight.interferenceCounts = dlg.m_interferenceCounts;
    SaveReceiverSetting(g_receiver);
    // Has to come after the assignments, because CurrentSessionInputs takes no argument and
    // collects the values from the shared data.
    RememberSessionInputs(CurrentSessionInputs());
    ShowDeparture();
    emit planChanged();
}

// Takes a snapshot of the plan that later edits do not alter. Paths are made absolute so that a
// file reached by a relative name and by its full name compares as the same. The hashes are those
// taken when the files were loaded, so a file altered on disk counts only after it is loaded
// again.
PlanCopy COrvaneView::CopyPlan() const {
    const auto absolute = [](const QString& path) {
        return QFileInfo(path).absoluteFilePath().toStdString();
    };
    return CopyFlightPlan(absolute(m_routePath), m_routeSha256, absolute(m_almanacPath),
                          m_almanacSha256);
}

// An empty note means that the results belong to the given plan; ExportTo relies on this to decide
// whether outages may be written.
QString COrvaneView::ResultsNote(const PlanStamp& now) const {
    switch (m_resultsOrigin) {
        case ResultsOrigin::None:
            return QStringLiteral(
                "Nothing has been calculated yet in this session: these are "
                "not the results of the plan on screen \u2014 Calculate.");
        case ResultsOrigin::EarlierSession:
            // No plan was kept for results read from the file, hence the null stamp.
            return QString::fromStdString(OutOfDateNote(nullptr, now, "Calculate again."));
        case ResultsOrigin::ThisSession:
            break;
    }
    // m_resultsPlan is not null here, because OnCalculate sets it together with this origin;
    // setting the origin alone elsewhere would break this.
    return QString::fromStdString(OutOfDateNote(&m_resultsPlan->stamp, now, "Calculate again."));
}

// Tells the user why the almanac does not fit the planned departure, with the refused work at the
// head of the message, so callers need only stop on false.
bool COrvaneView::AlmanacSuitsPlan(const QString& refusedWork) const {
    const std::string refusal = AlmanacRefusal(g_flight.almanacWeek, g_gpsWeek, g_flight.departure);
    if (refusal.empty())
        return true;
    Notifier().ShowMessage(refusedWork.toStdString() + ": " + refusal +
                               ".\nUpdate the almanac (Help > Update Almanac) or use one "
                               "nearer the departure (File > Use Almanac File).",
                           "", MessageIcon::Stop, MessageButtons::Ok);
    return false;
}

// The note and the receiver describe the results, not the form. The windows come from the plan the
// results were calculated with and are null when that plan is not known.
void COrvaneView::OnViewResults() {
    CResultsDlg dlg(this, ResultsNote(CopyPlan().stamp),
                    m_resultsPlan ? &m_resultsPlan->windows : nullptr,
                    ReportContextOfResults().receiver);
    dlg.exec();
    // Read after the dialog has closed, so that the print dialog does not open on top of it.
    if (g_printRequested) {
        OnFilePrint();
    }
}

// The reload runs only after a successful download, and success is reported only when the
// downloaded file also loaded.
void COrvaneView::OnUpdateAlmanac() {
    if (DownloadAlmanacWithoutFreezing() && ReloadAlmanac() == 1) {
        ShowDownloadSuccess();
    }
}

// Checks the almanac against the current GPS week. Retry does not download: it reads m_almanacPath
// again, which helps when the file was replaced while the message was open. There is one retry,
// and after it the calculation is given up if the week is still not acceptable.
bool COrvaneView::PassAlmanacGate() {
    if (IsAlmanacAcceptable(g_flight.almanacWeek, g_gpsWeek)) {
        return true;
    }
    if (Notifier().ShowMessage(kAlmanacOutOfDateText, "", MessageIcon::Stop,
                               MessageButtons::RetryCancel) != MessageResult::Retry) {
        return false;
    }
    const int loaded = ReloadAlmanac();
    if (!IsAlmanacAcceptable(g_flight.almanacWeek, g_gpsWeek)) {
        return false;
    }
    if (loaded == 0) {
        Notifier().ShowMessage("Almanac is still out of date!", "", MessageIcon::Stop,
                               MessageButtons::Ok);
        return false;
    }
    return true;
}

// Runs every check before the calculation, so each early return leaves the previous results and
// their plan in place. The order is outage windows, writable results file, almanac age against the
// current week, almanac age against the departure's week; then the run, the results dialog, the
// save and the printing.
void COrvaneView::OnCalculate() {
    if (!ReloadOutageWindows(true)) {
        return;
    }
    // The results file must be writable before anything runs; it is replaced at the end.
    std::string reason;
    // Tested early because a run whose results could not be kept would be wasted time; the actual
    // save at the end can still fail and is reported there.
    if (!CanWriteFlightSetup(kFlightSetupFileName, &reason)) {
        Notifier().ShowMessage("The results cannot be saved: " + reason, "", MessageIcon::Stop,
                               MessageButtons::Ok);
        return;
    }
    // A difference of a single week is enough to ask, such as an almanac of week 2300 in week
    // 2301. Whether the age is acceptable is a separate matter, settled by the gate further down.
    if (g_flight.almanacWeek != g_gpsWeek) {
        CAlmanacAgeDlg prompt(this);
        prompt.exec();
        if (g_updateAlmanacChosen) {
            // Has 33 entries so that a PRN is its own index; entry 0 is unused. It must be filled
            // before ReloadAlmanac, which rebuilds the table it is read from.
            int wasSelected[33];
            for (int prn = 1; prn <= 32; ++prn)
                wasSelected[prn] = g_satelliteStatus[prn].selected;
            if (!DownloadAlmanacWithoutFreezing()) {
                return;  // the download said why; the old almanac stays
            }
            if (ReloadAlmanac() == 1) {
                ShowDownloadSuccess();
            }
            // This download takes over every satellite that was not in use, the unhealthy ones
            // of the old almanac too.
            for (int prn = 1; prn <= 32; ++prn) {
                if (!wasSelected[prn]) {
                    g_satelliteStatus[prn].selected = 0;
                    g_almanac[prn].health = kHealthDeselected;
                }
            }
            g_updateAlmanacChosen = 0;
        }
    }
    if (!PassAlmanacGate()) {
        return;
    }
    // The almanac must also suit the departure's own week, however far ahead it is.
    const int32_t departureWeek = GpsWeekOfDate(DateOf(g_flight.departure));
    // Needed besides the gate above, which compares with the current week. With almanac and today
    // both in week 2300 and a departure in week 2330, the gate sees a difference of 0 and this
    // test one of 30.
    if (!IsAlmanacAcceptable(g_flight.almanacWeek, departureWeek)) {
        Notifier().ShowMessage("The almanac cannot be used for this departure: " +
                                   DescribeAlmanacAge(g_flight.almanacWeek, departureWeek,
                                                      "the departure's GPS week") +
                                   ".\nUse an almanac nearer the departure.",
                               "", MessageIcon::Stop, MessageButtons::Ok);
        return;
    }
    // The results belong to the plan as it is now; it cannot change while the run is modal.
    auto plan = std::make_shared<const PlanCopy>(CopyPlan());
    {
        // The inner block destroys the progress dialog before the results are shown.
        CProgressDlg progress(this);
        progress.exec();
    }
    // Plan and origin change together, since ResultsNote reads the plan whenever the origin is
    // this session.
    m_resultsPlan = std::move(plan);
    m_resultsOrigin = ResultsOrigin::ThisSession;
    // The results name the route they belong to (sfd.dat keeps it with them).
    g_flight.results.routeSha256 = m_routeSha256;
    // Emitted only now that plan, origin and route hash are in place, so a listener that asks for
    // the results' state gets that of the new run.
    emit planChanged();
    emit calculated();
    {
        // Opened without a note, unlike in OnViewResults: the results have just been calculated
        // for the plan on screen.
        CResultsDlg results(this);
        results.exec();
    }
    QString error;
    // A failed save costs only the file; the results stay in the shared data and can still be
    // viewed and printed.
    if (!m_document->StoreResults(kFlightSetupFileName, &error)) {
        Notifier().ShowMessage("The results could not be saved in " +
                                   std::string(kFlightSetupFileName) + ":\n" + error.toStdString(),
                               "", MessageIcon::Stop, MessageButtons::Ok);
    }
    if (g_printRequested) {
        OnFilePrint();
    }
}

void COrvaneView::OnFilePrint() {
    QPrinter printer;
    PrepareReportPrinter(&printer);
    QPrintDialog dialog(&printer, this);
    // The range is fixed at page 1 to 1 and the page range option is off, so the dialog offers no
    // choice of pages.
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (!PrintReportTo(&printer)) {
        Notifier().ShowMessage("The report could not be printed.", "", MessageIcon::Stop,
                               MessageButtons::Ok);
    }
}

bool COrvaneView::PrintReportTo(QPrinter* printer) {
    // Results of other inputs are printed with why they are not the plan on screen.
    return PrintReport(printer, g_flight, ResultsNote(CopyPlan().stamp), ReportContextOfResults());
}

// The receiver and the input lines are taken from one stamp, so the two cannot describe different
// plans.
ReportContext COrvaneView::ReportContextOfResults() const {
    // The receiver and inputs of the results printed: those they were calculated with, or
    // (results read from sfd.dat at start) the plan's now, which the page's note marks.
    const PlanStamp stamp = m_resultsPlan ? m_resultsPlan->stamp : CopyPlan().stamp;
    return ReportContext{stamp.receiver, ReportInputLines(stamp)};
}

void COrvaneView::OnFilePrintPreview() {
    QPrinter printer;
    PrepareReportPrinter(&printer);
    QPrintPreviewDialog preview(&printer, this);
    const QString note = ResultsNote(CopyPlan().stamp);
    const ReportContext context = ReportContextOfResults();
    // The preview asks for painting again whenever its layout or printer settings change. Note and
    // context are captured by value, so each repaint carries the same heading.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [note, context](QPrinter* target) { PrintReport(target, g_flight, note, context); });
    preview.exec();
}

// Asks until a route has been loaded or the user quits. A cancelled file dialog or a file that
// cannot be used leads back to the question, so true always means that a route is in place.
bool COrvaneView::OfferRoute() {
    for (;;) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Orvane"),
                        QStringLiteral("There is no route to plan with. Open a route file, or "
                                       "import one from a flight plan, GPX or CSV file."),
                        QMessageBox::NoButton, this);
        QPushButton* open =
            box.addButton(QStringLiteral("&Open Route..."), QMessageBox::AcceptRole);
        QPushButton* import =
            box.addButton(QStringLiteral("&Import Route..."), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
        box.setDefaultButton(open);
        box.exec();
        if (box.clickedButton() == open) {
            const QString path = AskOpenFileName(this, QStringLiteral("Open Route"), kRouteFilter);
            if (!path.isEmpty() && OpenRouteFrom(path))
                return true;
        } else if (box.clickedButton() == import) {
            const QString path =
                AskOpenFileName(this, QStringLiteral("Import Route"), kImportFilter);
            if (!path.isEmpty() && ImportRouteFrom(path))
                return true;
        } else {
            return false;
        }
    }
}

void COrvaneView::OnOpenRoute() {
    const QString path = AskOpenFileName(this, QStringLiteral("Open Route"), kRouteFilter);
    if (!path.isEmpty())
        OpenRouteFrom(path);
}

// Reads the file once only to judge it, because LoadRoute empties the list before it reads. A bad
// file is thus refused while the current route is still shown.
bool COrvaneView::OpenRouteFrom(const QString& path) {
    const RouteReadResult route = ReadRouteFile(path.toStdString());
    if (!route.ok) {
        Notifier().ShowMessage(
            "The route in " + path.toStdString() + " cannot be used:\n" +
                (route.missing ? std::string("it cannot be opened") : route.error) +
                "\nThe current route was not changed.",
            "", MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    // Kept so that a file which changes after the check can be backed out: the old path is
    // restored and its route loaded again.
    const QString previous = m_routePath;
    m_routePath = path;
    if (!LoadRoute()) {  // changed between the two reads
        m_routePath = previous;
        LoadRoute();
        return false;
    }
    ShowFilesInfo();
    // The new route has its own outage file. If that cannot be used the route still counts as
    // opened.
    ReloadOutageWindows(false);
    emit planChanged();
    return true;
}

void COrvaneView::OnChooseAlmanac() {
    const QString path = AskOpenFileName(
        this, QStringLiteral("Use Almanac File"),
        QStringLiteral("Almanacs, YUMA or SEM (*.dat *.alm *.al3 *.txt);;All files (*)"));
    if (!path.isEmpty())
        UseAlmanacFrom(path);
}

// Switches to another almanac only after it has been read and parsed completely; until then
// m_almanacPath and the tables are untouched.
bool COrvaneView::UseAlmanacFrom(const QString& path) {
    // Always returns false, so that each check can report and leave in one statement.
    const auto refuse = [&path](const std::string& reason) {
        Notifier().ShowMessage("The almanac in " + path.toStdString() + " cannot be used:\n" +
                                   reason + "\nThe almanac in use was not changed.",
                               "", MessageIcon::Stop, MessageButtons::Ok);
        return false;
    };
    // Read aside first: loading clears the tables, and a bad file must not cost the good one.
    std::string text, error;
    // The size limit keeps a huge file chosen by mistake from being read whole.
    if (!ReadWholeFile(path.toStdString(), &text, &error, kAlmanacMaxBytes))
        return refuse(error);
    const YumaParseResult parsed = ParseAlmanacText(text);
    // A file that parses but holds no satellite is refused too, as loading it would leave an empty
    // table.
    if (parsed.corrupt || parsed.records.empty())
        return refuse(DescribeParseError(parsed));
    m_almanacPath = path;
    ReloadAlmanac();
    return true;
}

void COrvaneView::OnImportRoute() {
    const QString path = AskOpenFileName(this, QStringLiteral("Import Route"), kImportFilter);
    if (!path.isEmpty())
        ImportRouteFrom(path);
}

// Reads the route, asks for waypoint lists while names lack a position, lets the user confirm,
// then writes the working folder's route file and loads it. Cancelling at any question leaves the
// current route as it was, because nothing is written before the confirmation.
bool COrvaneView::ImportRouteFrom(const QString& path) {
    NamedPoints waypoints;
    AmbiguousPoints ambiguous;
    // First tried without any list, so the user is asked only when the plan really has names that
    // cannot be placed.
    RouteImport route = ReadRouteForImport(path);
    // Names the flight plan uses but neither it nor the route in place can place: a waypoint
    // list the user chooses may give their positions.
    while (!route.ok && !route.unplaced.empty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Import Route"),
                        QStringLiteral("The route in %1 cannot be used:\n%2\n\nA waypoint list "
                                       "(a CSV file of ident,lat,lon, or a route file) can give "
                                       "their positions. The current route was not changed.")
                            .arg(path, QString::fromStdString(route.error)),
                        QMessageBox::Cancel, this);
        QPushButton* choose =
            box.addButton(QStringLiteral("Choose &Waypoint List..."), QMessageBox::AcceptRole);
        box.setDefaultButton(choose);
        box.exec();
        if (box.clickedButton() != choose)
            return false;
        const QString listPath =
            AskOpenFileName(this, QStringLiteral("Choose Waypoint List"),
                            QStringLiteral("Waypoint lists (*.csv *.dat *.txt);;All files (*)"));
        if (listPath.isEmpty())
            return false;
        std::string error;
        AmbiguousPoints listedTwice;
        const NamedPoints list = ReadWaypointList(listPath, &error, &listedTwice);
        if (!error.empty()) {
            Notifier().ShowMessage(
                "The waypoint list " + listPath.toStdString() + " cannot be used: " + error, "",
                MessageIcon::Stop, MessageButtons::Ok);
            // Asks again with the route result unchanged, so a bad list does not lose what earlier
            // lists gave.
            continue;
        }
        // The lists add up. If a plan lacks two names and the first list gives one of them, the
        // loop asks again and a second list may give the other. Where two lists hold the same
        // name, the later position replaces the earlier.
        for (const auto& [ident, position] : list)
            waypoints[ident] = position;
        for (auto& [ident, places] : listedTwice)
            ambiguous[ident] = places;
        // The whole route is read again with all positions gathered so far; the loop ends when it
        // can be used or fails for a reason other than unplaced names.
        route = ReadRouteForImport(path, waypoints, &ambiguous);
    }
    // Reached for failures that a waypoint list cannot cure.
    if (!route.ok) {
        Notifier().ShowMessage("The route in " + path.toStdString() + " cannot be used:\n" +
                                   route.error + "\nThe current route was not changed.",
                               "", MessageIcon::Stop, MessageButtons::Ok);
        return false;
    }
    CImportRouteDlg dlg(route, QFileInfo(path).fileName(), this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    std::string error;
    FileLock lock;
    // The order in this condition matters: without the lock the write is not attempted, and the
    // wait for it is limited by kLockWaitS. Either failure fills the same error text.
    if (!lock.Acquire(kRouteFileName, kLockWaitS, {}, &error) ||
        !WriteFileAtomically(kRouteFileName, RouteFileText(route.points), &error)) {
        Notifier().ShowMessage("The route could not be written:\n" + error, "", MessageIcon::Stop,
                               MessageButtons::Ok);
        return false;
    }
    // The imported route is the working folder's route from now on.
    m_routePath = QString::fromLatin1(kRouteFileName);
    if (!LoadRoute())
        return false;
    ShowFilesInfo();
    // The path is now the default one, so the outage windows must be those that go with that file,
    // whatever route was open before.
    ReloadOutageWindows(false);
    emit planChanged();
    return true;
}

void COrvaneView::OnExport() {
    const QString path = AskSaveFileName(
        this, QStringLiteral("Export Route and Outages"),
        QStringLiteral("GPX (*.gpx);;KML (*.kml);;GeoJSON (*.geojson);;CSV (*.csv)"));
    if (!path.isEmpty())
        ExportTo(path);
}

// Writes the route, with outages where they still apply, in the format the file name asks for.
// True means that the file was written, even if the outages had to be left out.
bool COrvaneView::ExportTo(const QString& path) {
    // Outages go with the route only when they were calculated for it as it is now.
    const QString note = ResultsNote(CopyPlan().stamp);
    // An empty note is the sign that the results match the plan; with any other note both outage
    // arguments are null and only the route is exported.
    const bool withOutages = note.isEmpty();
    const RouteExport data =
        withOutages ? MakeRouteExport(CurrentRoutePoints(), &g_flight.fde, &g_flight.gps)
                    : MakeRouteExport(CurrentRoutePoints(), nullptr, nullptr);
    // Lower-cased so that "trip.KML" counts as KML. Any suffix other than the three tested, or
    // none at all, gives CSV text, so "trip.txt" holds CSV.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const std::string text = suffix == QLatin1String("gpx")       ? RouteGpx(data)
                             : suffix == QLatin1String("kml")     ? RouteKml(data)
                             : suffix == QLatin1String("geojson") ? RouteGeoJson(data)
                                                                  : RouteCsv(data);
    std::string error;
    if (!WriteFileAtomically(path.toStdString(), text, &error)) {
        Notifier().ShowMessage("The export could not be written:\n" + error, "", MessageIcon::Stop,
                               MessageButtons::Ok);
        return false;
    }
    // Nothing is said when no results exist at all, since then there were no outages to leave out.
    if (!withOutages && m_resultsOrigin != ResultsOrigin::None)
        Notifier().ShowMessage("The route was written without outages. " + note.toStdString(),
                               "Export Route and Outages", MessageIcon::Information,
                               MessageButtons::Ok);
    return true;
}
