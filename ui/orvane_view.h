#pragma once
// The main form: the route's waypoints, the departure, Setup and Calculate, and the commands
// View Results, Update Almanac, Print and Print Preview.

#include <QWidget>

class COrvaneDoc;
class QDateEdit;
class QLabel;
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

    void OnCalculate();
    void OnSetup();
    void OnViewResults();
    void OnUpdateAlmanac();
    void OnFilePrint();
    void OnFilePrintPreview();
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
    QString routePath() const { return m_routePath; }
    QString almanacPath() const { return m_almanacPath; }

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
    /// LoadAlmanac, then the almanac line brought up to date.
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
    QString m_routePath;          // the route file in use
    QString m_almanacPath;        // the almanac file in use; a download always goes to ALMANAC.dat
    bool m_outagesUsable = true;  // the route's ledger could be read
};

/// The almanac address: the user's setting, else the built-in default.
QString AlmanacUrlSetting();
