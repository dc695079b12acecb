#pragma once
// Pictures of the application for the README and the user guide, taken from the real window:
// Calculate run through its own dialogs (with the single-satellite loss check it makes), the
// departure window scanned around the planned departure, its planned cell opened in the route
// view; then the window and each view saved.

#include <QObject>
#include <QString>

class CFDE_MainFrame;

class CScreenshotTour : public QObject {
    Q_OBJECT
public:
    /// Saves main.png, plan.png, window.png, route-chart.png, route-map.png, results.png and
    /// outages.png in folder, and tracks.png of the example's NAT tracks, then
    /// quits the application (status 0, or 1 when a picture could not be saved).
    CScreenshotTour(CFDE_MainFrame* frame, const QString& folder);
    void Start();

private:
    /// Presses OK of the progress dialog once the run is done and closes the results; any
    /// other box is a failure of the tour.
    void AnswerDialogs();
    void OnScanFinished();
    void SaveAll();
    /// The example's NAT tracks scanned in their window, saved as tracks.png; then quits.
    void TakeLayer();
    void TakeTracks();

    CFDE_MainFrame* m_frame;
    QString m_folder;
    bool m_failed = false;
};
