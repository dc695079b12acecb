#pragma once
// The main window: menu, toolbar, status bar and the form.

#include <QMainWindow>
#include <memory>
#include <optional>

#include "core/adsb_check.h"
#include <string>
#include <vector>

#include "core/plan_copy.h"
#include "formats/route_export.h"

class CArrivalPanel;
class CAvailabilityLayerBar;
class CDepartureWindowView;
class CGuideDlg;
class CNatTracksWindow;
class COrvaneDoc;
class COrvaneView;
class CPlanPanel;
class CRouteChart;
class CRouteMap;
class QAction;
class QDockWidget;
struct PlanningReportViews;

class CFDE_MainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CFDE_MainFrame(COrvaneDoc* document, QWidget* parent = nullptr);

    COrvaneView* view() const { return m_view; }
    QAction* resultsAction() const { return m_results; }
    QAction* updateAlmanacAction() const { return m_updateAlmanac; }
    QAction* printAction() const { return m_print; }
    QAction* printPreviewAction() const { return m_printPreview; }
    QAction* aboutAction() const { return m_about; }
    QAction* guideAction() const { return m_guideAction; }
    /// The user guide window, once Help > User Guide has opened it.
    CGuideDlg* guide() const { return m_guide; }
    CPlanPanel* planPanel() const { return m_plan; }
    CDepartureWindowView* windowView() const { return m_window; }
    CRouteChart* routeChart() const { return m_chart; }
    CRouteMap* routeMap() const { return m_map; }
    CArrivalPanel* arrivalPanel() const { return m_arrival; }
    CAvailabilityLayerBar* availabilityLayer() const { return m_layer; }
    /// The NAT tracks window, once opened.
    CNatTracksWindow* tracksWindow() const { return m_tracks; }

    /// The single-satellite loss check for the planned departure, shown in the plan panel.
    /// Refused, with the reason shown, when the almanac does not suit the plan.
    void CheckRobustness();
    /// A scan of the departure window around the plan now; refused, with the reason shown,
    /// when the almanac does not suit the plan.
    void ScanDepartureWindow();
    /// File > Open NAT Tracks: a message file read into the tracks window, and scanned.
    void OpenNatTracks();
    /// File > Paste NAT Tracks: the clipboard's text in the tracks window, and scanned.
    void PasteNatTracks();
    /// Shows a message in the tracks window and scans it with the plan now.
    void ScanNatTracks(const QString& text, const QString& source);
    /// A track entered at one of its entry times, in the route view and on the map.
    void ShowTrackEntry(int track, int entry);
    /// Every view compared with the plan now: what belongs to other inputs is marked or cleared.
    void RefreshViews();
    /// The planning report as a PDF at path; false with the message shown.
    bool ExportPlanningReportTo(const QString& path);
    /// The views as they are now, for the planning report.
    PlanningReportViews CollectViews();
    /// File > Save Dispatch Record... to path, with the signing key's passphrase (empty for a
    /// key without one): refused, with the message shown, without a current Calculate.
    bool SaveDispatchRecordTo(const QString& path, const QString& passphrase);

private:
    void OnAppAbout();
    void OnUserGuide();
    /// The planning report needs a Calculate of this session; says so when there is none.
    bool PlanningReportAllowed();
    std::vector<std::string> RecordLines() const;
    /// Why page 1's results are not those of the plan now; "" when they are.
    QString ReportNote() const;
    void OnPrintPlanningReport();
    void OnSaveDispatchRecord();
    void OnVerifyRecord();
    void OnExportPlanningReport();
    void KeepDockTabNamesWhole();
    void ShowPassOfCell(int row, int column);
    CNatTracksWindow* TracksWindow();
    /// The map: the pass last chosen while it belongs to the plan now, else the latest
    /// results while they do, else the route alone and why.
    void RefreshMap(const orvane::PlanCopy& now);

    COrvaneView* m_view;
    QAction* m_print;
    QAction* m_printPreview;
    QAction* m_results;
    QAction* m_updateAlmanac;
    QAction* m_about;
    CPlanPanel* m_plan;
    CDepartureWindowView* m_window;
    CRouteChart* m_chart;
    CRouteMap* m_map;
    QAction* m_guideAction;
    CGuideDlg* m_guide = nullptr;
    CNatTracksWindow* m_tracks = nullptr;
    CArrivalPanel* m_arrival = nullptr;
    CAvailabilityLayerBar* m_layer = nullptr;
    QDockWidget* m_chartDock = nullptr;
    QDockWidget* m_mapDock = nullptr;
    // A pass of a NAT track is of its own route and departure; the rest of its plan is still
    // compared with the plan now.
    bool m_chartOnTrack = false;
    struct MapPass {
        orvane::RouteExport data;
        orvane::PlanStamp plan;
        bool onTrack = false;
        QString title;
    };
    std::optional<MapPass> m_mapPass;  // the pass of the cell last clicked, for the map
    // The ADS-B check of the last Calculate, for the map, with the plan it was made for.
    std::optional<std::pair<orvane::AdsbReport, orvane::PlanStamp>> m_adsb;
    // The record saved of the results shown (the planning report names it while they stay).
    std::shared_ptr<const orvane::PlanCopy> m_recordPlan;
    QString m_recordPath, m_recordManifestSha256;
};
