#include "satellite_outages_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "core/flight_data.h"
#include "files/outage_file.h"
#include "paste_notices_dlg.h"

namespace {

enum Column { kPrn, kStart, kEnd, kOpen, kSource, kColumns };

QDateTime ToQt(const orvane::DateTime& t) {
    return QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()),
                     QTime(t.GetHour(), t.GetMinute(), t.GetSecond()), Qt::UTC);
}

orvane::DateTime FromQt(const QDateTime& t) {
    const QDateTime u = t.toUTC();
    return orvane::DateTime(u.date().year(), u.date().month(), u.date().day(), u.time().hour(),
                            u.time().minute(), u.time().second());
}

QDateTimeEdit* UtcPicker(const orvane::DateTime& value) {
    auto* picker = new QDateTimeEdit;
    picker->setTimeSpec(Qt::UTC);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    picker->setCalendarPopup(true);
    picker->setDateTimeRange(QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC),
                             QDateTime(QDate(2099, 12, 31), QTime(23, 59), Qt::UTC));
    picker->setDateTime(ToQt(value));
    return picker;
}

}  // namespace

CSatelliteOutagesDlg::CSatelliteOutagesDlg(std::vector<orvane::OutageWindow> windows,
                                           QWidget* parent)
    : QDialog(parent),
      m_table(new QTableWidget(0, kColumns)),
      m_add(new QPushButton(QStringLiteral("&Add"))),
      m_remove(new QPushButton(QStringLiteral("&Remove"))),
      m_paste(new QPushButton(QStringLiteral("&Paste NANU/NOTAM..."))) {
    setWindowTitle(QStringLiteral("Satellite Outages"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("PRN"), QStringLiteral("Start (UTC)"), QStringLiteral("End (UTC)"),
         QStringLiteral("Until further notice"), QStringLiteral("Source")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for a whole UTC date and time, whatever the font.
    const std::unique_ptr<QDateTimeEdit> sample(
        UtcPicker(orvane::DateTime(2026, 12, 31, 23, 59, 0)));
    const int pickerWidth = sample->sizeHint().width();
    m_table->setColumnWidth(kStart, pickerWidth);
    m_table->setColumnWidth(kEnd, pickerWidth);
    m_table->setColumnWidth(
        kOpen,
        m_table->fontMetrics().horizontalAdvance(QStringLiteral("Until further notice")) + 16);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_add->setToolTip(
        QStringLiteral("A window typed in: the satellite is left out from its "
                       "start (included) to its end (excluded)"));
    m_remove->setToolTip(QStringLiteral("Remove the selected window"));
    m_paste->setToolTip(QStringLiteral("Read windows from NANU or NOTAM text"));
    for (const orvane::OutageWindow& w : windows)
        AddRow(w);

    auto* side = new QVBoxLayout;
    side->addWidget(m_add);
    side->addWidget(m_remove);
    side->addWidget(m_paste);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_table, 1);
    top->addLayout(side);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    connect(m_add, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnRemove);
    connect(m_paste, &QPushButton::clicked, this, &CSatelliteOutagesDlg::OnPaste);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSatelliteOutagesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(940, 360);
}

void CSatelliteOutagesDlg::AddRow(const orvane::OutageWindow& w) {
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // The almanac's satellites first; a PRN it does not list stays choosable, marked.
    auto* prn = new QComboBox;
    for (int n = 1; n <= 32; ++n) {
        const bool listed = orvane::g_satelliteStatus[n].listed != 0;
        prn->addItem(listed ? QString::number(n) : QStringLiteral("%1 (not in the almanac)").arg(n),
                     n);
    }
    prn->setCurrentIndex(std::clamp(w.prn, 1, 32) - 1);
    m_table->setCellWidget(row, kPrn, prn);
    m_table->setCellWidget(row, kStart, UtcPicker(w.start));
    auto* end = UtcPicker(w.open ? w.start : w.end);
    end->setEnabled(!w.open);
    m_table->setCellWidget(row, kEnd, end);
    auto* open = new QCheckBox;
    open->setChecked(w.open);
    connect(open, &QCheckBox::toggled, end, [end](bool on) { end->setEnabled(!on); });
    m_table->setCellWidget(row, kOpen, open);
    m_table->setItem(row, kSource, new QTableWidgetItem(QString::fromStdString(w.source)));
}

std::vector<orvane::OutageWindow> CSatelliteOutagesDlg::windows() const {
    std::vector<orvane::OutageWindow> out;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        orvane::OutageWindow w;
        w.prn = qobject_cast<QComboBox*>(m_table->cellWidget(row, kPrn))->currentData().toInt();
        w.start =
            FromQt(qobject_cast<QDateTimeEdit*>(m_table->cellWidget(row, kStart))->dateTime());
        w.open = qobject_cast<QCheckBox*>(m_table->cellWidget(row, kOpen))->isChecked();
        if (!w.open)
            w.end =
                FromQt(qobject_cast<QDateTimeEdit*>(m_table->cellWidget(row, kEnd))->dateTime());
        const QTableWidgetItem* source = m_table->item(row, kSource);
        w.source = source && !source->text().isEmpty() ? source->text().toStdString() : "typed";
        out.push_back(w);
    }
    return out;
}

void CSatelliteOutagesDlg::accept() {
    const std::vector<orvane::OutageWindow> list = windows();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string problem = orvane::CheckOutageWindow(list[i]);
        if (!problem.empty()) {
            QMessageBox::warning(this, QStringLiteral("Orvane"),
                                 QStringLiteral("Window %1 cannot be used: %2.")
                                     .arg(i + 1)
                                     .arg(QString::fromStdString(problem)));
            m_table->selectRow(int(i));
            return;
        }
    }
    if (list.size() > size_t(orvane::kMaxOutageWindows)) {
        QMessageBox::warning(this, QStringLiteral("Orvane"),
                             QStringLiteral("At most %1 windows.").arg(orvane::kMaxOutageWindows));
        return;
    }
    QDialog::accept();
}

void CSatelliteOutagesDlg::OnAdd() {
    orvane::OutageWindow w;
    w.prn = 1;
    w.start = orvane::g_flight.departure;
    w.end = orvane::g_flight.departure;
    w.end.SetDateTime(w.end.GetYear(), w.end.GetMonth(), w.end.GetDay(), 23, 59, 0);
    w.source = "typed";
    AddRow(w);
    m_table->selectRow(m_table->rowCount() - 1);
}

void CSatelliteOutagesDlg::OnRemove() {
    const int row = m_table->currentRow();
    if (row >= 0)
        m_table->removeRow(row);
}

void CSatelliteOutagesDlg::OnPaste() {
    CPasteNoticesDlg paste(this);
    if (paste.exec() != QDialog::Accepted)
        return;
    const std::vector<orvane::OutageWindow> current = windows();
    for (const orvane::OutageWindow& w : paste.windows()) {
        bool known = false;
        for (const orvane::OutageWindow& c : current)
            known = known || orvane::SameOutage(c, w);
        if (!known)
            AddRow(w);
    }
}

void EditSatelliteOutages(QWidget* parent) {
    CSatelliteOutagesDlg dlg(orvane::g_outageWindows, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::vector<orvane::OutageWindow> windows = dlg.windows();
    std::string error;
    if (!orvane::WriteOutageFile(orvane::kOutageFileName, windows, &error)) {
        QMessageBox::critical(
            parent, QStringLiteral("Orvane"),
            QStringLiteral("The outage windows could not be saved in %1:\n%2")
                .arg(QString::fromLatin1(orvane::kOutageFileName), QString::fromStdString(error)));
        return;
    }
    orvane::SetOutageWindows(windows);
}
