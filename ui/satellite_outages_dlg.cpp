/*
 * Shows the outage ledger as a table, lets typed windows be edited in place and saves the result.
 * Table rows and ledger entries run in the same order, and edits live only in the cell widgets
 * until ledger() reads them back. The handlers that change the ledger therefore start from
 * ledger() and then refresh the table from the result. After OK, the saving step locks the file,
 * merges in what another program wrote, writes it and only then replaces the plan's ledger.
 */
#include "satellite_outages_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "base/clock.h"
#include "core/flight_data.h"
#include "files/file_lock.h"
#include "files/outage_file.h"
#include "nanu_update_dlg.h"
#include "paste_notices_dlg.h"

namespace {

// The order must match the header labels set in the constructor; kColumns comes last so that it
// equals the number of columns.
enum Column { kPrn, kStart, kEnd, kOpen, kSource, kStatus, kColumns };

QDateTime ToQt(const orvane::DateTime& t) {
    return QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()),
                     QTime(t.GetHour(), t.GetMinute(), t.GetSecond()), Qt::UTC);
}

// Converts to UTC before taking the fields apart, so the result is right whatever time spec the
// value carries.
orvane::DateTime FromQt(const QDateTime& t) {
    const QDateTime u = t.toUTC();
    return orvane::DateTime(u.date().year(), u.date().month(), u.date().day(), u.time().hour(),
                            u.time().minute(), u.time().second());
}

// The picker has no parent: the caller must put it in the table, which then owns it, or delete it
// itself.
QDateTimeEdit* UtcPicker(const orvane::DateTime& value) {
    auto* picker = new QDateTimeEdit;
    picker->setTimeSpec(Qt::UTC);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    picker->setCalendarPopup(true);
    // The range is set before the value, so a time outside 1990 to 2099 is held to the nearest
    // limit when it is put in.
    picker->setDateTimeRange(QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC),
                             QDateTime(QDate(2099, 12, 31), QTime(23, 59), Qt::UTC));
    picker->setDateTime(ToQt(value));
    return picker;
}

// The source text is the only mark of a typed window; AddTypedWindow() sets it, and both AddRow()
// and ledger() decide by it what can be edited.
bool Typed(const orvane::LedgerEntry& e) {
    return e.window.source == "typed";
}

}  // namespace

// The widgets are created without a parent; the layouts installed on the dialog take them over.
// The rows are filled last, once the columns and connections are in place.
CSatelliteOutagesDlg::CSatelliteOutagesDlg(orvane::OutageLedger ledger, QWidget* parent)
    : QDialog(parent),
      m_ledger(std::move(ledger)),
      m_table(new QTableWidget(0, kColumns)),
      m_add(new QPushButton(QStringLiteral("&Add"))),
      m_remove(new QPushButton(QStringLiteral("&Remove"))),
      m_removeMessage(new QPushButton(QStringLiteral("Remove &Message"))),
      m_paste(new QPushButton(QStringLiteral("&Paste NANU/NOTAM..."))),
      m_update(new QPushButton(QStringLiteral("&Update from Archive..."))),
      m_prune(new QPushButton(QStringLiteral("Drop &Ended"))),
      m_note(new QLabel),
      m_areas(new QLabel) {
    setWindowTitle(QStringLiteral("Satellite Outages"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("PRN"), QStringLiteral("Start (UTC)"),
                                        QStringLiteral("End (UTC)"),
                                        QStringLiteral("Until further notice"),
                                        QStringLiteral("Source"), QStringLiteral("Status")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for a whole UTC date and time, whatever the font.
    const std::unique_ptr<QDateTimeEdit> sample(
        UtcPicker(orvane::DateTime(2026, 12, 31, 23, 59, 0)));
    // The sample picker is never shown; it is there to be measured and goes when the constructor
    // ends.
    const int pickerWidth = sample->sizeHint().width();
    m_table->setColumnWidth(kStart, pickerWidth);
    m_table->setColumnWidth(kEnd, pickerWidth);
    m_table->setColumnWidth(
        kOpen,
        m_table->fontMetrics().horizontalAdvance(QStringLiteral("Until further notice")) + 16);
    m_table->setColumnWidth(
        kSource, m_table->fontMetrics().horizontalAdvance(QStringLiteral("NOTAM A0067/26")) + 24);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_add->setToolTip(
        QStringLiteral("A window typed in: the satellite is left out from its "
                       "start (included) to its end (excluded)"));
    m_remove->setToolTip(QStringLiteral("Remove the selected window"));
    m_removeMessage->setToolTip(
        QStringLiteral("Remove every window of the selected window's message"));
    m_paste->setToolTip(QStringLiteral("Apply NANU or NOTAM text to the ledger"));
    m_update->setToolTip(
        QStringLiteral("Read the NANUs the ledger does not hold yet from the public archive"));
    m_prune->setToolTip(QStringLiteral("Drop the windows that ended more than %1 days ago")
                            .arg(orvane::kLedgerKeepDays));
    m_note->setWordWrap(true);
    m_note->setText(
        QStringLiteral("Windows from a message change only by a later message (Paste, Update); "
                       "cancelled ones stay, greyed, so that later messages can refer to them. "
                       "The ledger is kept in %1; OK writes it at once, and it stays written "
                       "whichever way Flight Setup is then closed.")
            .arg(QString::fromStdString(orvane::g_outageLedgerFile)));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_removeMessage, m_paste, m_update, m_prune})
        side->addWidget(b);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_table, 1);
    top->addLayout(side);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    m_areas->setWordWrap(true);
    // Selectable, so that an area's text can be copied out of the dialog.
    m_areas->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_areas);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    connect(m_add, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnRemove);
    connect(m_removeMessage, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnRemoveMessage);
    connect(m_paste, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnPaste);
    connect(m_update, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnUpdate);
    connect(m_prune, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnPrune);
    // Goes to this class's accept(), which can refuse and keep the dialog open; Cancel goes
    // straight to QDialog and drops the edits.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSatelliteOutagesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Rebuild();
    resize(1040, 380);
}

// Builds the table afresh from m_ledger. Dropping the rows deletes their cell widgets and any
// edits in them, so a caller that wants to keep edits must have read them with ledger()
// beforehand.
void CSatelliteOutagesDlg::Rebuild() {
    m_table->setRowCount(0);
    for (const orvane::LedgerEntry& e : m_ledger.entries)
        AddRow(e);
    // The areas change by their messages only (a later NOTAMC or NOTAMR, Drop Ended).
    QStringList areas;
    // The label shows rich text, so the description is escaped; a "<" in it would otherwise be
    // read as markup.
    for (const orvane::AreaEntry& e : m_ledger.areas)
        areas << QString::fromStdString(orvane::DescribeAreaEntry(e)).toHtmlEscaped();
    m_areas->setText(QStringLiteral("<b>GNSS interference areas kept with the windows</b><br>") +
                     areas.join(QStringLiteral("<br>")));
    // Hidden when there are no areas, as the heading would otherwise stand alone.
    m_areas->setVisible(!areas.isEmpty());
}

// Appends one row at the end. The caller must add entries in ledger order, because ledger() pairs
// row and entry by index alone.
void CSatelliteOutagesDlg::AddRow(const orvane::LedgerEntry& entry) {
    const orvane::OutageWindow& w = entry.window;
    // The same test as in ledger(): a row that can be edited here is one that is read back there.
    const bool editable = Typed(entry) && !entry.cancelled;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // The almanac's satellites first; a PRN it does not list stays choosable, marked.
    auto* prn = new QComboBox;
    for (int n = 1; n <= 32; ++n) {
        const bool listed = orvane::g_satelliteStatus[n].listed != 0;
        prn->addItem(listed ? QString::number(n) : QStringLiteral("%1 (not in the almanac)").arg(n),
                     n);
    }
    // PRN n sits at index n - 1, so PRN 5 selects index 4. The clamp keeps the index inside the 32
    // items.
    prn->setCurrentIndex(std::clamp(w.prn, 1, 32) - 1);
    m_table->setCellWidget(row, kPrn, prn);
    auto* start = UtcPicker(w.start);
    m_table->setCellWidget(row, kStart, start);
    // An open window has no end to show, so its start stands in; ledger() ignores this picker
    // while the box is ticked.
    auto* end = UtcPicker(w.open ? w.start : w.end);
    end->setEnabled(editable && !w.open);
    m_table->setCellWidget(row, kEnd, end);
    auto* open = new QCheckBox;
    open->setChecked(w.open);
    // Ticking the box greys the end and unticking frees it. Connected after setChecked(), so the
    // first state comes from the lines above; in a read-only row the box is disabled and cannot
    // free the end.
    connect(open, &QCheckBox::toggled, end, [end](bool on) { end->setEnabled(!on); });
    m_table->setCellWidget(row, kOpen, open);
    auto* source = new QTableWidgetItem(QString::fromStdString(w.source));
    source->setFlags(source->flags() & ~Qt::ItemIsEditable);
    m_table->setItem(row, kSource, source);
    // "cancelled by NANU 2026003", not "cancelled; cancelled by ...": a change that says the
    // state already is the state.
    QStringList parts;
    bool stateSaid = false;
    // Only a cancelled entry can have its state said by a change. One in force with a change "V by
    // S" reads "in force; V by S", while a cancelled one with "cancelled by S" reads just that.
    for (const orvane::OutageChange& c : entry.changes) {
        stateSaid = stateSaid || (entry.cancelled && c.verb == "cancelled");
        parts << QStringLiteral("%1 by %2")
                     .arg(QString::fromStdString(c.verb), QString::fromStdString(c.by));
    }
    if (!stateSaid)
        parts.prepend(entry.cancelled ? QStringLiteral("cancelled") : QStringLiteral("in force"));
    const QString status = parts.join(QStringLiteral("; "));
    auto* statusItem = new QTableWidgetItem(status);
    statusItem->setFlags(statusItem->flags() & ~Qt::ItemIsEditable);
    // The column may cut the status short; the tooltip gives the entry's description.
    statusItem->setToolTip(QString::fromStdString(orvane::DescribeLedgerEntry(entry)));
    m_table->setItem(row, kStatus, statusItem);
    if (!editable) {
        const QString why = entry.cancelled ? QStringLiteral(
                                                  "Cancelled: kept so that later messages can "
                                                  "refer to it")
                                            : QStringLiteral("From %1: a later message changes it")
                                                  .arg(QString::fromStdString(w.source));
        // The end picker is left out because it was already disabled above; it only needs the
        // tooltip.
        for (QWidget* cell : {static_cast<QWidget*>(prn), static_cast<QWidget*>(start),
                              static_cast<QWidget*>(open)}) {
            cell->setEnabled(false);
            cell->setToolTip(why);
        }
        end->setToolTip(why);
        if (entry.cancelled) {
            source->setForeground(QBrush(Qt::gray));
            statusItem->setForeground(QBrush(Qt::gray));
        }
    }
}

// Works on a copy and leaves m_ledger as it was. Only typed windows in force are taken from the
// cells; the others keep their stored values exactly, so nothing is lost by passing through a
// picker.
orvane::OutageLedger CSatelliteOutagesDlg::ledger() const {
    orvane::OutageLedger out = m_ledger;
    // Both bounds are checked, so a row without an entry, or an entry without a row, is left
    // alone.
    for (int row = 0; row < m_table->rowCount() && size_t(row) < out.entries.size(); ++row) {
        orvane::LedgerEntry& e = out.entries[size_t(row)];
        if (!Typed(e) || e.cancelled)
            continue;
        orvane::OutageWindow& w = e.window;
        // The casts rely on AddRow() having put these widget types in these columns; a change to a
        // cell's widget there must be made here too. The PRN comes from the item's data, since its
        // text may carry the almanac remark.
        w.prn = qobject_cast<QComboBox*>(m_table->cellWidget(row, kPrn))->currentData().toInt();
        w.start =
            FromQt(qobject_cast<QDateTimeEdit*>(m_table->cellWidget(row, kStart))->dateTime());
        w.open = qobject_cast<QCheckBox*>(m_table->cellWidget(row, kOpen))->isChecked();
        // An open window gets a default end, so the start shown in the greyed picker is never
        // stored as its end.
        w.end =
            w.open
                ? orvane::DateTime()
                : FromQt(qobject_cast<QDateTimeEdit*>(m_table->cellWidget(row, kEnd))->dateTime());
    }
    return out;
}

std::vector<orvane::OutageWindow> CSatelliteOutagesDlg::windows() const {
    return orvane::ActiveWindows(ledger());
}

// Checks each entry, cancelled ones and those from messages included, and stops at the first
// problem. Entry 0 is reported as window 1, and its row is selected so that it can be found.
void CSatelliteOutagesDlg::accept() {
    const orvane::OutageLedger current = ledger();
    for (size_t i = 0; i < current.entries.size(); ++i) {
        const std::string problem = orvane::CheckOutageWindow(current.entries[i].window);
        if (!problem.empty()) {
            QMessageBox::warning(this, QStringLiteral("Orvane"),
                                 QStringLiteral("Window %1 cannot be used: %2.")
                                     .arg(i + 1)
                                     .arg(QString::fromStdString(problem)));
            m_table->selectRow(int(i));
            return;
        }
    }
    // Exactly kMaxLedgerWindows is still accepted. Cancelled windows count too, since they stay in
    // the ledger.
    if (current.entries.size() > orvane::kMaxLedgerWindows) {
        QMessageBox::warning(this, QStringLiteral("Orvane"),
                             QStringLiteral("The ledger may hold at most %1 windows; drop the "
                                            "ended ones or remove some.")
                                 .arg(orvane::kMaxLedgerWindows));
        return;
    }
    QDialog::accept();
}

// Replaces everything without reading the table, so edits survive only if the given ledger was
// built from ledger().
void CSatelliteOutagesDlg::SetLedger(const orvane::OutageLedger& ledger) {
    m_ledger = ledger;
    Rebuild();
}

void CSatelliteOutagesDlg::AddTypedWindow(const orvane::OutageWindow& window) {
    // Edits in the existing rows are taken over first. The new entry then goes to the end of both
    // the ledger and the table, which keeps their indexes in step without a rebuild.
    m_ledger = ledger();
    orvane::LedgerEntry entry;
    entry.window = window;
    // Whatever source the caller gave is overwritten, so that the new row can be edited.
    entry.window.source = "typed";
    m_ledger.entries.push_back(entry);
    AddRow(entry);
}

// Proposes PRN 1 from departure to the end of that day: a departure at 14:20 gives 14:20 to 23:59
// on the same date. The new row is selected, ready for editing.
void CSatelliteOutagesDlg::OnAdd() {
    orvane::OutageWindow w;
    w.prn = 1;
    w.start = orvane::g_flight.departure;
    w.end = orvane::g_flight.departure;
    w.end.SetDateTime(w.end.GetYear(), w.end.GetMonth(), w.end.GetDay(), 23, 59, 0);
    AddTypedWindow(w);
    m_table->selectRow(m_table->rowCount() - 1);
}

void CSatelliteOutagesDlg::OnRemove() {
    const int row = m_table->currentRow();
    // The current row is -1 when no cell is current.
    if (row < 0 || size_t(row) >= m_ledger.entries.size())
        return;
    // Read back before the erase, while rows and entries still match; afterwards each later entry
    // moves up by one and its edits would land in the wrong window.
    m_ledger = ledger();
    m_ledger.entries.erase(m_ledger.entries.begin() + row);
    Rebuild();
}

void CSatelliteOutagesDlg::OnRemoveMessage() {
    const int row = m_table->currentRow();
    if (row < 0 || size_t(row) >= m_ledger.entries.size())
        return;
    // Edits to typed windows are kept before the rebuild discards their widgets.
    m_ledger = ledger();
    std::string error;
    orvane::RemoveFromLedger(m_ledger, m_ledger.entries[size_t(row)].window.source, &error);
    Rebuild();
}

void CSatelliteOutagesDlg::OnPaste() {
    // The paste dialog starts from the ledger with the edits made so far, so accepting it keeps
    // them; cancelling leaves the table untouched.
    CPasteNoticesDlg paste(ledger(), this);
    if (paste.exec() == QDialog::Accepted)
        SetLedger(paste.ledger());
}

void CSatelliteOutagesDlg::OnUpdate() {
    // The update works on a copy, which is shown only if it reports success.
    orvane::OutageLedger updated = ledger();
    if (UpdateOutagesFromArchive(this, &updated))
        SetLedger(updated);
}

void CSatelliteOutagesDlg::OnPrune() {
    orvane::OutageLedger pruned = ledger();
    // Judged by the current UTC time, not by the flight's departure.
    const int dropped = orvane::PruneLedger(pruned, orvane::CurrentUtcDateTime());
    SetLedger(pruned);
    // The count takes the place of the standing explanation for as long as the dialog stays open.
    m_note->setText(QStringLiteral("%1 window(s) that ended more than %2 days ago dropped.")
                        .arg(dropped)
                        .arg(orvane::kLedgerKeepDays));
}

// Merges, prunes, writes and publishes, in that order. The ledger is taken by value because the
// merge and the pruning change it, while base stays as the reference for finding the user's edits.
bool StoreOutageLedger(QWidget* parent, const orvane::OutageLedger& base,
                       orvane::OutageLedger ledger) {
    // Another program (orvane outages update, say) may write the ledger while the window is
    // open: the write waits for it, and the edits made here go onto what it wrote.
    orvane::FileLock lock;
    std::string error;
    // Waiting for the lock can take up to kLockWaitS, so the wait cursor shows that the program is
    // busy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool locked = lock.Acquire(orvane::g_outageLedgerFile, orvane::kLockWaitS, {}, &error);
    QApplication::restoreOverrideCursor();
    bool merged = false;
    if (locked) {
        // Read only once the lock is held, so that what is compared and merged is what the write
        // will replace.
        const orvane::OutageFileResult now = orvane::ReadOutageFile(orvane::g_outageLedgerFile);
        // The ledgers are compared by their CSV text, that is, by what the file would hold. If
        // they are equal, the edited ledger is written without a merge.
        if (now.ok && orvane::OutageCsvText(now.ledger) != orvane::OutageCsvText(base)) {
            ledger = orvane::MergeLedgerEdits(base, ledger, now.ledger);
            merged = true;
        }
    }
    // Pruned after the merge, so that ended windows which came in from the file are dropped as
    // well.
    const int dropped = orvane::PruneLedger(ledger, orvane::CurrentUtcDateTime());
    // Without the lock no write is tried, and error still holds the reason from Acquire().
    if (!locked || !orvane::WriteOutageFile(orvane::g_outageLedgerFile, ledger, &error)) {
        QMessageBox::critical(parent, QStringLiteral("Orvane"),
                              QStringLiteral("The outage windows could not be saved in %1:\n%2")
                                  .arg(QString::fromStdString(orvane::g_outageLedgerFile),
                                       QString::fromStdString(error)));
        return false;
    }
    if (merged) {
        QMessageBox::information(
            parent, QStringLiteral("Orvane"),
            QStringLiteral("%1 was changed by another program while it was open here. Your "
                           "changes were applied to its new contents, which the list now shows.")
                .arg(QString::fromStdString(orvane::g_outageLedgerFile)));
    }
    // Only after a successful write, so the plan never holds a ledger that could not be saved.
    orvane::SetOutageLedger(ledger, orvane::g_outageLedgerFile);
    if (dropped > 0) {
        // The message needs a main window's status bar; with no parent, or under another kind of
        // window, the windows are dropped without a message. It stays for 15 seconds.
        if (auto* frame = qobject_cast<QMainWindow*>(parent ? parent->window() : nullptr)) {
            frame->statusBar()->showMessage(
                QStringLiteral("%1 outage window(s) that ended more than %2 days ago were "
                               "dropped from %3")
                    .arg(dropped)
                    .arg(orvane::kLedgerKeepDays)
                    .arg(QString::fromStdString(orvane::g_outageLedgerFile)),
                15000);
        }
    }
    return true;
}

bool EditSatelliteOutages(QWidget* parent) {
    // Copied before the dialog opens: this is the state the edits start from, and the merge needs
    // it to tell them from another program's changes.
    const orvane::OutageLedger base = orvane::g_outageLedger;
    CSatelliteOutagesDlg dlg(base, parent);
    // Cancel and a failed write both return false; only the failed write shows a message.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return StoreOutageLedger(parent, base, dlg.ledger());
}
