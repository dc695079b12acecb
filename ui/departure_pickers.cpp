/*
 * Creates the departure pickers and converts between them and a DateTime. ShowDeparture writes a
 * departure into both, while WithDate and WithTime each return a new DateTime with one half
 * replaced, leaving their argument unchanged.
 */
#include "departure_pickers.h"

#include <QLocale>
#include <QSignalBlocker>

QDateEdit* MakeDeparturePicker() {
    auto* picker = new QDateEdit;
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    picker->setCalendarPopup(true);
    picker->setDateRange(QDate(1990, 1, 1), QDate(2099, 12, 31));
    picker->setAlignment(Qt::AlignRight);
    return picker;
}

QTimeEdit* MakeDepartureTimePicker() {
    auto* picker = new QTimeEdit;
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    picker->setAlignment(Qt::AlignRight);
    // Keeps local daylight-saving rules out of the times entered.
    picker->setTimeSpec(Qt::UTC);
    return picker;
}

void ShowDeparture(QDateEdit* date, QTimeEdit* time, const orvane::DateTime& departure) {
    // Without the blockers, a listener could see the new date with the old time between the two
    // calls. They lift at the end of the function.
    const QSignalBlocker blockDate(date);
    const QSignalBlocker blockTime(time);
    date->setDate(QDate(departure.GetYear(), departure.GetMonth(), departure.GetDay()));
    time->setTime(QTime(departure.GetHour(), departure.GetMinute(), departure.GetSecond()));
}

orvane::DateTime WithDate(const orvane::DateTime& departure, const QDate& date) {
    // For example, 1 March 14:30:00 with the date 5 March gives 5 March 14:30:00.
    return orvane::DateTime(date.year(), date.month(), date.day(), departure.GetHour(),
                            departure.GetMinute(), departure.GetSecond());
}

orvane::DateTime WithTime(const orvane::DateTime& departure, const QTime& time) {
    return orvane::DateTime(departure.GetYear(), departure.GetMonth(), departure.GetDay(),
                            time.hour(), time.minute(), time.second());
}
