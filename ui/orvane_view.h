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
    void OnImportRoute();
    void OnExport();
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

signals:
    /// Something the plan panel shows may have changed.
    void planChanged();

public:
private:
    bool LoadRoute();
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
};

/// The almanac address: the user's setting, else the built-in default.
QString AlmanacUrlSetting();
