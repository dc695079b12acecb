#pragma once
// The main form: the route's waypoints, the departure, Setup and Calculate, and the commands
// View Results, Update Almanac, Print and Print Preview.

#include <QWidget>
#include <memory>

#include "core/plan_copy.h"
#include "last_session_bar.h"
#include "report_printer.h"

class COrvaneDoc;
class QDateEdit;
class QLabel;
class QPrinter;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

class COrvaneView : public QWidget {
    Q_OBJECT
public:
    explicit COrvaneView(COrvaneDoc* document, QWidget* parent = nullptr);

    /// Start-up: saved results, route, almanac (one download when it is missing or corrupt).
    /// False when there is no usable route: the program must end (status 1).
    bool OnInitialUpdate();
    /// At the end of start-up: offers the last session's inputs where they differ, and from
    /// then on remembers this session's for the next start.
    void OfferLastSession();

    void OnCalculate();
    void OnSetup();
    void OnViewResults();
    void OnUpdateAlmanac();
    void OnFilePrint();
    void OnFilePrintPreview();
    /// The one-page report on a printer already prepared, with the note of results that are
    /// not the plan on screen. False when the printer cannot be opened.
    bool PrintReportTo(QPrinter* printer);
    void OnOpenRoute();
    void OnImportRoute();
    void OnExport();
    void OnChooseAlmanac();
    /// Help > Update Outages: the NANUs the route's ledger does not hold yet, from the archive.
    void OnUpdateOutages();
    /// Uses the route file at path (this program's route format) where it is, for this
    /// session. Any error is reported and the route stays as it was. True when it is in use.
    bool OpenRouteFrom(const QString& path);
    /// Uses the almanac file at path (YUMA or SEM) from now on. A file that cannot be read as
    /// an almanac is reported and the almanac in use stays. True when it is in use.
    bool UseAlmanacFrom(const QString& path);
    /// Reads the route at path, shows it, and on Replace Route writes Orvane.dat and shows the
    /// new route. Any error is reported and the route stays as it was. True when replaced.
    bool ImportRouteFrom(const QString& path);
    /// Writes the route, with the latest results' outages, in the format of the name's
    /// extension (.gpx, .kml, .geojson, .csv). False with the message shown on failure.
    bool ExportTo(const QString& path);

    /// Sets both pickers to the departure.
    void ShowDeparture();

    QTreeWidget* waypointList() const { return m_list; }
    QDateEdit* datePicker() const { return m_date; }
    QTimeEdit* timePicker() const { return m_time; }
    QPushButton* setupButton() const { return m_setup; }
    QPushButton* calculateButton() const { return m_calculate; }
    /// What the loaded almanac is: its week and the number of satellites it lists.
    QLabel* almanacInfo() const { return m_almanacInfo; }
    /// The route and almanac files in use.
    QLabel* filesInfo() const { return m_filesInfo; }
    CLastSessionBar* lastSessionBar() const { return m_lastSessionBar; }
    QString routePath() const { return m_routePath; }
    QString almanacPath() const { return m_almanacPath; }

    /// The plan now: the route and almanac as loaded (named and digested), the satellites
    /// removed, the windows in force, the departure, the planned speed and the limit.
    orvane::PlanCopy CopyPlan() const;

    /// Where the results shown by View Results come from.
    enum class ResultsOrigin {
        None,            // nothing calculated: no saved results either
        EarlierSession,  // read from the results file at start-up; their inputs are not known
        ThisSession,     // a Calculate of this session, for resultsPlan()
    };
    ResultsOrigin resultsOrigin() const { return m_resultsOrigin; }
    /// The plan of this session's latest Calculate; null before one.
    std::shared_ptr<const orvane::PlanCopy> resultsPlan() const { return m_resultsPlan; }
    /// "" when the results belong to the plan now, else what they belong to and what to do.
    QString ResultsNote(const orvane::PlanStamp& now) const;
    /// The receiver and the inputs' lines the printed report of the results carries.
    ReportContext ReportContextOfResults() const;

    /// Whether the almanac may be used for the plan's departure (the check Calculate makes);
    /// when not, says so for the work named ("The departure window cannot be scanned").
    bool AlmanacSuitsPlan(const QString& refusedWork) const;

signals:
    /// Something the plan panel shows may have changed.
    void planChanged();
    /// A Calculate ran to its results.
    void calculated();

public:
private:
    /// Reads the route file in use into the plan and the list; false (with the message shown)
    /// when it is missing or cannot be used.
    bool LoadRoute();
    /// After the no-route message: open or import a route, or quit. False: quit.
    bool OfferRoute();
    void ShowFilesInfo();
    /// The working folder's outages.csv into the plan. False (with the message shown) when it
    /// cannot be used; the plan's windows stay as they were.
    bool ReloadOutageWindows(bool beforeCalculate);
    /// LoadAlmanac, then the almanac line brought up to date; the satellites removed by the
    /// user stay removed (one the new almanac does not list is named).
    int ReloadAlmanac();
    void ShowAlmanacInfo();
    /// The download with the "Wait..." box first, then in the background with its progress
    /// and Cancel. True when a new almanac file is in place.
    bool DownloadAlmanacWithoutFreezing();
    void ShowDownloadSuccess();
    void OnDepartureDateChange();
    void OnDepartureTimeChange();
    /// Step 3 and 4 of Calculate: the almanac gate with its Retry/Cancel box. True: run.
    bool PassAlmanacGate();

    COrvaneDoc* m_document;
    QTreeWidget* m_list;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QPushButton* m_setup;
    QPushButton* m_calculate;
    QLabel* m_almanacInfo;
    QLabel* m_filesInfo;
    CLastSessionBar* m_lastSessionBar;
    SessionInputs m_lastSession;     // as remembered when this session started
    bool m_lastSessionKnown = false;
    QString m_routePath;          // the route file in use
    QString m_almanacPath;        // the almanac file in use; a download always goes to ALMANAC.dat
    bool m_almanacLoaded = false;  // an almanac was loaded here before: its removals carry over
    bool m_outagesUsable = true;  // the route's ledger could be read
    std::string m_routeSha256;    // of the route as loaded
    std::string m_almanacSha256;  // of the almanac as loaded
    ResultsOrigin m_resultsOrigin = ResultsOrigin::None;
    std::shared_ptr<const orvane::PlanCopy> m_resultsPlan;
};

/// The almanac address: the user's setting, else the built-in default.
QString AlmanacUrlSetting();

/// The receiver chosen in Flight Setup, kept in the settings; the default when none is kept or
/// what is kept is out of range.
orvane::ReceiverProfile ReceiverSetting();
void SaveReceiverSetting(const orvane::ReceiverProfile& receiver);
