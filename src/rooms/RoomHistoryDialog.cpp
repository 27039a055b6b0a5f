/*
 * Shows closed stays in a read-only table, filtered by room text, guest text and, when ticked, a
 * check-out date range, and reopens a chosen stay's stored bill in a RoomBillDialog. The
 * constructor builds the filter bar and table, wires the search button, the bill button and
 * double-click, and runs one search so the table is filled on opening. search turns the room text
 * into physical numbers through RoomDesk::flexible, asks RoomDesk::history for the stays, and
 * rebuilds the table and m_stays together. openBill depends on m_stays holding the stay ids in
 * table-row order.
 */
#include "rooms/RoomHistoryDialog.h"

#include "rooms/RoomBillDialog.h"
#include "rooms/RoomDesk.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

RoomHistoryDialog::RoomHistoryDialog(RoomDesk &desk, QWidget *parent) : QDialog(parent), m_desk(desk)
{
    setObjectName(QStringLiteral("RoomHistoryDialog"));
    setWindowTitle(QStringLiteral("历史账单"));
    m_guest = new QLineEdit(this);
    m_guest->setObjectName(QStringLiteral("EditGuest"));
    m_room = new QLineEdit(this);
    m_room->setObjectName(QStringLiteral("EditRoom"));
    m_byDate = new QCheckBox(QStringLiteral("退房日期"), this);
    // The default range is the last 30 days. It only takes effect when the date checkbox is
    // ticked.
    m_from = new QDateEdit(QDate::currentDate().addDays(-30), this);
    m_to = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    find->setObjectName(QStringLiteral("ButtonSearch"));
    auto *open = new QPushButton(QStringLiteral("查看账单"), this);
    open->setObjectName(QStringLiteral("ButtonOpenBill"));
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("GridStays"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("房间"), QStringLiteral("客人"), QStringLiteral("入住"),
                                        QStringLiteral("退房"), QStringLiteral("话单数"), QStringLiteral("应付")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("房间"), this));
    bar->addWidget(m_room);
    bar->addWidget(new QLabel(QStringLiteral("客人"), this));
    bar->addWidget(m_guest);
    bar->addWidget(m_byDate);
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(m_to);
    bar->addWidget(find);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);
    layout->addWidget(open, 0, Qt::AlignRight);
    connect(find, &QPushButton::clicked, this, &RoomHistoryDialog::search);
    // currentRow() is -1 when no row is current, and openBill ignores that.
    connect(open, &QPushButton::clicked, this, [this] { openBill(m_table->currentRow()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openBill(row); });
    resize(760, 480);
    search();
}

void RoomHistoryDialog::search()
{
    RoomTables::HistoryFilter f;
    f.guest = m_guest->text();
    const QString room = m_room->text().trimmed();
    if (!room.isEmpty()) {
        // Matches the room text as a substring of the flexible number of each physical number 0 to
        // 119, so "80" matches both 8001 and 8060.
        for (int p = 0; p < 120; ++p)
            if (m_desk.flexible(p).contains(room))
                f.rooms << p;
        // An empty rooms list means any room, so a text that matches nothing puts -1 there
        // instead. No part has room -1, so the search returns no rows rather than all of them.
        if (f.rooms.isEmpty())
            f.rooms << -1; // nothing matches
    }
    // When the box is unticked, from and to stay invalid dates, which history treats as unbounded.
    if (m_byDate->isChecked()) {
        f.from = m_from->date();
        f.to = m_to->date();
    }
    const QList<RoomStay> stays = m_desk.history(f);
    // m_stays is refilled in the same order as the rows, so row i of the table is stay m_stays[i].
    m_stays.clear();
    m_table->setRowCount(int(stays.size()));
    int row = 0;
    for (const RoomStay &s : stays) {
        QStringList rooms;
        // A stay that moved rooms shows its rooms in part order, for example "8012 → 8015".
        for (const StayPart &p : s.parts)
            rooms << m_desk.flexible(p.physical);
        const QStringList cells{rooms.join(QStringLiteral(" → ")), s.guest, s.checkIn, s.checkOut,
                                QString::number(s.settledIds.size()), GuestBill::money(s.balanceCents)};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells[c]));
        m_stays << s.id;
        ++row;
    }
}

void RoomHistoryDialog::openBill(int row)
{
    // Guards against -1 (no current row) and rows left over from an earlier search.
    if (row < 0 || row >= m_stays.size())
        return;
    const auto bill = m_desk.storedBill(m_stays[row]);
    // A stay whose bill RoomDesk cannot return opens nothing.
    if (!bill)
        return;
    RoomBillDialog dialog(*bill, this);
    dialog.exec();
}
