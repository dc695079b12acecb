#pragma once
// The departure date and time pickers shared by the main form and the flight setup dialog.
// The date picker replaces year, month and day of the departure and keeps its time of day;
// the time picker replaces hour, minute and second and keeps its date. All times are UTC.

#include <QDateEdit>
#include <QTimeEdit>

#include "base/date_time.h"

/// Date picker in the short date format, limited to the years the calendar supports.
QDateEdit* MakeDeparturePicker();
/// Time picker with hours, minutes and seconds.
QTimeEdit* MakeDepartureTimePicker();

/// Sets both pickers to the departure without raising their change signals.
void ShowDeparture(QDateEdit* date, QTimeEdit* time, const orvane::DateTime& departure);

/// The departure with its date or its time of day replaced.
orvane::DateTime WithDate(const orvane::DateTime& departure, const QDate& date);
orvane::DateTime WithTime(const orvane::DateTime& departure, const QTime& time);
