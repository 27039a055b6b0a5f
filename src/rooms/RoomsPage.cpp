/*
 * Shows the rooms as a board of tiles and runs check-in, check-out, room moves and the history
 * dialog from it. The list view shows RoomDesk's board model through a RoomBoardFilter proxy,
 * which the show combo and the search field drive, and a custom delegate draws each tile. Each
 * action reads the selected tile's physical number through currentRoom, checks the room's state
 * with RoomDesk, and opens the matching dialog. RoomDesk does the actual work. Because the view
 * holds proxy indexes, selectRoom maps a board row through the filter and fails when the filter
 * hides that room.
 */
#include "rooms/RoomsPage.h"

#include "core/Dialogs.h"
#include "rooms/RoomBillDialog.h"
#include "rooms/RoomBoardModel.h"
#include "rooms/RoomCheckInDialog.h"
#include "rooms/RoomDesk.h"
#include "rooms/RoomHistoryDialog.h"
#include "rooms/RoomTexts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Draws a room's tile: the number in bold, then the guest, the charges, the balance and
// the marks (tileText), on the tile's colour; a chosen tile gets a frame.
class RoomTileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int Width = 140;
    static constexpr int Height = 100;

    // A tile is never smaller than 140×100. Larger fonts make it wider (half the sample line's
    // advance plus 16) or taller (six line spacings plus 8).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics fm(option.font);
        // Room for six lines and the longest of them, at the font the platform gives.
        return QSize(qMax(Width, fm.horizontalAdvance(QStringLiteral("交换机未确认  ⚠ 话费 ￥9999.99")) / 2 + 16),
                     qMax(Height, fm.lineSpacing() * 6 + 8));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const RoomTile t = index.data(RoomBoardModel::TileRole).value<RoomTile>();
        // The 2-pixel inset leaves a gap between neighbouring tiles.
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        painter->save();
        painter->fillRect(r, index.data(Qt::BackgroundRole).value<QBrush>());
        if (option.state & QStyle::State_Selected) {
            painter->setPen(QPen(option.palette.highlight(), 3));
            painter->drawRect(r.adjusted(1, 1, -1, -1));
        }
        const QVariant fg = index.data(Qt::ForegroundRole);
        // Uses the model's foreground colour when it gives one, otherwise the palette's text
        // colour.
        painter->setPen(fg.isValid() ? fg.value<QBrush>().color() : option.palette.text().color());
        QStringList lines = RoomBoardModel::tileText(t).split(QLatin1Char('\n'));
        QFont bold = option.font;
        bold.setBold(true);
        // Line height and elision use the normal font's metrics, including for the bold first
        // line. Each line is cut with "…" to the tile's inner width.
        const QFontMetrics fm(option.font);
        int y = r.top() + 4;
        for (int i = 0; i < lines.size(); ++i) {
            painter->setFont(i == 0 ? bold : option.font);
            const QRect line(r.left() + 6, y, r.width() - 12, fm.lineSpacing());
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(lines[i], Qt::ElideRight, line.width()));
            y += fm.lineSpacing();
        }
        painter->restore();
    }
};

} // namespace

RoomsPage::RoomsPage(RoomDesk &desk, QWidget *parent) : QWidget(parent), m_desk(desk)
{
    setObjectName(QStringLiteral("RoomsPage"));
    setWindowTitle(QStringLiteral("客房管理"));

    m_filter = new RoomBoardFilter(this);
    m_filter->setSourceModel(desk.board());

    m_checkIn = new QPushButton(QStringLiteral("入住"), this);
    m_checkIn->setObjectName(QStringLiteral("ButtonCheckIn"));
    m_checkOut = new QPushButton(QStringLiteral("退房"), this);
    m_checkOut->setObjectName(QStringLiteral("ButtonCheckOut"));
    m_move = new QPushButton(QStringLiteral("换房"), this);
    m_move->setObjectName(QStringLiteral("ButtonMoveRoom"));
    m_history = new QPushButton(QStringLiteral("历史账单"), this);
    m_history->setObjectName(QStringLiteral("ButtonHistory"));
    m_show = new QComboBox(this);
    m_show->setObjectName(QStringLiteral("ComboShow"));
    m_show->addItems({QStringLiteral("全部"), QStringLiteral("已入住"), QStringLiteral("空房"), QStringLiteral("余额不足")});
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setPlaceholderText(QStringLiteral("房间或客人"));
    m_search->setClearButtonEnabled(true);

    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("RoomBoard"));
    m_view->setViewMode(QListView::IconMode);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMovement(QListView::Static);
    // With uniform sizes the view uses one size hint for every tile.
    m_view->setUniformItemSizes(true);
    m_view->setItemDelegate(new RoomTileDelegate(m_view));
    m_view->setSpacing(4);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setModel(m_filter);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_checkIn);
    bar->addWidget(m_checkOut);
    bar->addWidget(m_move);
    bar->addWidget(m_history);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("显示"), this));
    bar->addWidget(m_show);
    bar->addWidget(new QLabel(QStringLiteral("查找"), this));
    bar->addWidget(m_search, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(m_show, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_filter->setShow(RoomBoardFilter::Show(qBound(0, i, 3))); });
    connect(m_search, &QLineEdit::textChanged, m_filter, &RoomBoardFilter::setSearch);
    connect(m_checkIn, &QPushButton::clicked, this, &RoomsPage::checkIn);
    connect(m_checkOut, &QPushButton::clicked, this, &RoomsPage::checkOut);
    connect(m_move, &QPushButton::clicked, this, &RoomsPage::moveRoom);
    connect(m_history, &QPushButton::clicked, this, &RoomsPage::showHistory);
    // A double-click on an occupied tile checks out and on any other tile checks in. Both act on
    // the current tile.
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.data(RoomBoardModel::OccupiedRole).toBool())
            checkOut();
        else
            checkIn();
    });
    resize(820, 560);
}

int RoomsPage::currentRoom() const
{
    const QModelIndex i = m_view->currentIndex();
    // Returns -1 when no tile is current, and every action returns early on that.
    return i.isValid() ? i.data(RoomBoardModel::PhysicalRole).toInt() : -1;
}

bool RoomsPage::selectRoom(int physical)
{
    const int row = m_desk.board()->rowOf(physical);
    // A negative row means the physical number is not on the board.
    if (row < 0)
        return false;
    const QModelIndex i = m_filter->mapFromSource(m_desk.board()->index(row));
    // The index is invalid when the filter currently hides that room, so nothing is selected.
    if (!i.isValid())
        return false;
    m_view->setCurrentIndex(i);
    return true;
}

void RoomsPage::checkIn()
{
    const int room = currentRoom();
    if (room < 0)
        return;
    // An occupied room is refused with a message before the dialog opens.
    if (m_desk.currentStay(room)) {
        ShowText(RoomTexts::notVacant(m_desk.flexible(room)));
        return;
    }
    RoomCheckInDialog dialog(m_desk, room, this);
    // When checkIn fails, the same dialog opens again with its entries kept. The loop ends on
    // success or cancel.
    while (dialog.exec() == QDialog::Accepted) {
        if (m_desk.checkIn(room, dialog.request()))
            return;
    }
}

void RoomsPage::checkOut()
{
    const int room = currentRoom();
    if (room < 0)
        return;
    auto session = m_desk.beginCheckOut(room);
    // When RoomDesk gives no session, no bill dialog opens.
    if (!session)
        return;
    RoomBillDialog dialog(*session, this);
    dialog.exec();
}

void RoomsPage::moveRoom()
{
    const int from = currentRoom();
    if (from < 0)
        return;
    if (!m_desk.currentStay(from)) {
        ShowText(RoomTexts::notOccupied(m_desk.flexible(from)));
        return;
    }
    QString target;
    if (!InputText(QStringLiteral("换房"), QStringLiteral("请输入新房间号"), QStringLiteral("(一间空房)"), target))
        return;
    int to = -1;
    // The target must equal a room's flexible number exactly after trimming. If several rooms
    // match, the last one wins.
    for (int p : m_desk.rooms())
        if (m_desk.flexible(p) == target.trimmed())
            to = p;
    if (to < 0) {
        ShowText(RoomTexts::moveTargetWrong());
        return;
    }
    // After a successful move the new room's tile becomes current, if the filter shows it.
    if (m_desk.moveRoom(from, to))
        selectRoom(to);
}

void RoomsPage::showHistory()
{
    RoomHistoryDialog dialog(m_desk, this);
    dialog.exec();
}
