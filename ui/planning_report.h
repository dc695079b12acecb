#pragma once
// The planning report: the one-page report first, unchanged, then the plan's inputs for the
// record, the departure window heat-map, the route chart and the map.

#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "core/planning_record.h"
#include "report_printer.h"

class QPagedPaintDevice;

/// The pictures of the views and what they show, as the window has them now.
struct PlanningReportViews {
    QImage heatMap;  // null when no departure window was scanned
    int heatMapHeaderPx = 0;  // the speeds above the rows, repeated on every page of a long window
    int heatMapRowPx = 0;     // one departure's row; 0: the picture is not cut
    QString windowSummary;
    QImage routeChart;  // null when no pass was chosen
    QString chartCaption;
    QImage map;
    QString mapLegend;  // what is drawn, and why outages are not
    ReportContext report;  // page 1 as File > Print prints it: the results' receiver and inputs
};

/// Paints every page on a device already set to kReportResolutionDpi. outOfDateNote: why the
/// results of page 1 are not those of the plan now ("" when they are). False when the device
/// cannot be painted on.
bool PaintPlanningReport(QPagedPaintDevice* device, const orvane::FlightSetup& flight,
                         const QString& outOfDateNote, const std::vector<std::string>& recordLines,
                         const PlanningReportViews& views);

/// The report as a PDF, written aside and renamed into place: a failure leaves any file at
/// path as it was. False with the reason.
bool WritePlanningReportPdf(const QString& path, const orvane::FlightSetup& flight,
                            const QString& outOfDateNote,
                            const std::vector<std::string>& recordLines,
                            const PlanningReportViews& views, QString* error);
