/*
 * Builds the live monitor window as a view over LiveMonitor's models: a tab control of monitoring
 * pages above the rolling bill list, with a vertical splitter between them. The static page draws
 * one hand-placed frame per row of the panel model and rewrites its labels on that model's reset,
 * data and count signals. The list pane forwards its filter fields and its own scroll bar to the
 * bill model, and follows the model's scroll position back. OpenMonitor and OpenMonitorFull switch
 * between the split and full layouts. The upper pane's height is kept across these switches;
 * because the splitter has no size until it is shown, that height is applied on the splitter's
 * Show event.
 */
#include "monitor/TfrmUMiraMonPc.h"

#include "billing/TodayCounters.h"
#include "monitor/LiveMonitor.h"
#include "monitor/TfrmUWakeRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The direction icon of GridPrimTrk, drawn centred in its cell.
class TrunkIconDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class draws the background and text first, then the arrow is painted on top. Rows
    // whose direction is None get only the base drawing.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int direction = index.data(TrunkListModel::DirectionRole).toInt();
        if (direction == TrunkListModel::None)
            return;
        // When the option carries no widget, the application style supplies the icon.
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const QIcon icon = style->standardIcon(direction == TrunkListModel::Outgoing ? QStyle::SP_ArrowUp
                                                                                     : QStyle::SP_ArrowDown);
        // The rectangle is inset by one pixel on each side so the icon does not touch the grid
        // lines.
        icon.paint(painter, option.rect.adjusted(1, 1, -1, -1), Qt::AlignCenter);
    }
};

// Double-clicking a filter field empties it.
class ClearOnDoubleClick : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true consumes the double-click, so the line edit never sees it. Any other event,
    // or a watched object that is not a QLineEdit, goes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
                edit->clear();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The ButtonFace marker is not a colour QColor can parse, so it is replaced by the palette's
// button colour. Any other text is read as "#RRGGBB".
QColor lookColor(const QString &text, const QPalette &palette)
{
    return text == QLatin1String(MonitorLook::ButtonFace) ? palette.color(QPalette::Button) : QColor(text);
}

// Makes a bold, navy label for a panel's values.
QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(QLatin1String(MonitorLook::Navy)));
    label->setPalette(p);
    return label;
}

} // namespace

TfrmUMiraMonPc::TfrmUMiraMonPc(LiveMonitor &monitor, QWidget *parent)
    : QWidget(parent), m_monitor(monitor)
{
    setObjectName(QStringLiteral("TfrmUMiraMonPc"));
    setWindowTitle(QStringLiteral("系统监控"));

    m_pageMon = new QTabWidget(this);
    m_pageMon->setObjectName(QStringLiteral("PageMon"));
    m_pageMon->addTab(buildCombined(), QStringLiteral("综合监控"));
    // The two empty pages keep the static view at index 3, the index OpenMonitorFull reaches with
    // page 2.
    m_pageMon->addTab(new QWidget(m_pageMon), QStringLiteral("动态监控"));
    m_pageMon->addTab(new QWidget(m_pageMon), QStringLiteral("动态监控"));
    m_pageMon->addTab(buildStatic(), QStringLiteral("静态监控"));

    // Built with this window as its parent; adding it to the splitter below moves it there.
    m_pageResult = buildResult();

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(QStringLiteral("SplitterMon"));
    m_split->addWidget(m_pageMon);
    m_split->addWidget(m_pageResult);
    // The page area can never be dragged shut; the list pane can.
    m_split->setCollapsible(0, false);
    // Only a drag made in the split layout while the list is showing updates the kept height. In
    // full mode the splitter holds the page alone, and that size must not be kept.
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        if (!m_full && m_pageResult->isVisible())
            m_upperHeight = m_split->sizes().value(0, m_upperHeight);
    });

    // Lets eventFilter catch the splitter's Show event, the point at which a pending kept height
    // can be applied.
    m_split->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    // At 800 pixels across the focus grid is narrower.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Only a primary screen exactly 800 pixels wide counts as narrow. Any other width, or no
    // screen at all, takes the wide sizes.
    const bool narrow = screen && screen->size().width() == 800;
    const int extWidth = narrow ? 60 : 87;
    const int gridWidth = narrow ? 589 : 805;
    // The trunk columns share what the extension columns leave; they show two digits, and
    // never get less than their titles need.
    QHeaderView *header = m_gridFocus->horizontalHeader();
    const int frames = 2 * m_gridFocus->frameWidth();
    // The trunk columns share, rounded down, what is left of the nominal width after the extension
    // columns and the frame. The loop below then raises that width to the widest trunk title.
    int trkWidth = (gridWidth - FocusGridModel::ExtColumns * extWidth - frames) / FocusGridModel::TrkColumns;
    for (int c = FocusGridModel::ExtColumns; c < FocusGridModel::Columns; ++c)
        trkWidth = qMax(trkWidth, header->sectionSizeHint(c));
    // Every extension column gets extWidth and every trunk column the same trkWidth.
    for (int c = 0; c < FocusGridModel::Columns; ++c)
        m_gridFocus->setColumnWidth(c, c < FocusGridModel::ExtColumns ? extWidth : trkWidth);
    // At the kept height the grid is shorter than its rows: its scroll bar takes room too.
    const int scrollBar = m_gridFocus->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_gridFocus);
    const int columns = FocusGridModel::ExtColumns * extWidth + FocusGridModel::TrkColumns * trkWidth;
    // If the columns plus the frame and the vertical scroll bar overflow the nominal width, the
    // grid widens to hold them instead of scrolling sideways. It never goes below the nominal
    // width.
    m_gridFocus->setFixedWidth(qMax(gridWidth, columns + frames + scrollBar));
    m_gridFocus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // This runs before the window is shown, so it only marks the kept height as pending; the
    // splitter's Show event applies it.
    OpenMonitor(0);
}

QWidget *TfrmUMiraMonPc::buildCombined()
{
    // The page has no parent yet; addTab in the constructor reparents it. This method must run
    // before the constructor sizes the columns of m_gridFocus, since it creates that grid.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetMon"));
    m_gridFocus = new QTableView(page);
    m_gridFocus->setObjectName(QStringLiteral("GridFocus"));
    // The grids only display models held by LiveMonitor, with editing and selection turned off.
    m_gridFocus->setModel(m_monitor.focus());
    m_gridFocus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridFocus->setSelectionMode(QAbstractItemView::NoSelection);
    m_gridFocus->verticalHeader()->hide();
    m_gridFocus->verticalHeader()->setDefaultSectionSize(20);

    m_gridPrimTrk = new QTableView(page);
    m_gridPrimTrk->setObjectName(QStringLiteral("GridPrimTrk"));
    m_gridPrimTrk->setModel(m_monitor.trunks());
    m_gridPrimTrk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridPrimTrk->setSelectionMode(QAbstractItemView::NoSelection);
    // The delegate is parented to the grid, which deletes it.
    m_gridPrimTrk->setItemDelegateForColumn(TrunkListModel::IconColumn, new TrunkIconDelegate(m_gridPrimTrk));
    m_gridPrimTrk->setColumnWidth(TrunkListModel::IconColumn, 28);
    m_gridPrimTrk->horizontalHeader()->setStretchLastSection(true);
    m_gridPrimTrk->verticalHeader()->setDefaultSectionSize(20);
    m_gridPrimTrk->setMinimumWidth(170);

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_gridFocus);
    // The focus grid gets a fixed width in the constructor, so the trunk list takes all the spare
    // width.
    layout->addWidget(m_gridPrimTrk, 1);
    return page;
}

QWidget *TfrmUMiraMonPc::buildStatic()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetStatic"));
    // Created before buildPanels, which ends by calling showCounts on this label.
    m_roomCounts = new QLabel(page);
    m_roomCounts->setObjectName(QStringLiteral("RoomCounts"));
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ScrollStatic"));
    m_panelArea = new QWidget;
    m_panelArea->setObjectName(QStringLiteral("PanelStatic"));
    scroll->setWidget(m_panelArea);
    // Not resizable: the panel area keeps the size buildPanels computes, and the scroll area
    // scrolls over it.
    scroll->setWidgetResizable(false);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_roomCounts);
    layout->addWidget(scroll, 1);

    ExtPanelModel *panels = m_monitor.panels();
    buildPanels();
    // A model reset may change the number of extensions, so every panel is rebuilt.
    connect(panels, &QAbstractItemModel::modelReset, this, &TfrmUMiraMonPc::buildPanels);
    // Each changed row is shown again, one by one, from the first row to the last inclusive.
    connect(panels, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int i = from.row(); i <= to.row(); ++i)
            showPanel(i);
    });
    connect(panels, &ExtPanelModel::countsChanged, this, &TfrmUMiraMonPc::showCounts);
    showCounts();
    return page;
}

void TfrmUMiraMonPc::buildPanels()
{
    // Deleting a frame also deletes its labels and layout, which are its children.
    for (PanelWidgets &p : m_panels)
        delete p.frame;
    m_panels.clear();
    const int n = m_monitor.panels()->rowCount();
    for (int i = 0; i < n; ++i) {
        PanelWidgets p;
        p.frame = new QFrame(m_panelArea);
        p.frame->setObjectName(QStringLiteral("PanelExt_%1").arg(i));
        p.frame->setFrameShape(QFrame::Panel);
        p.frame->setFrameShadow(QFrame::Raised);
        p.frame->setAutoFillBackground(true);
        // Panels sit on a 138 by 90 pitch with a 3-pixel margin, which leaves 2 pixels between the
        // 136 by 88 panels. Example: with 5 per row, panel 7 is in column 2, row 1, at x 279, y
        // 93.
        p.frame->setGeometry((i % PanelsPerRow) * 138 + 3, (i / PanelsPerRow) * 90 + 3, PanelWidth, PanelHeight);

        p.title = new QLabel(p.frame);
        p.title->setObjectName(QStringLiteral("Title"));
        p.state = new QLabel(p.frame);
        p.state->setObjectName(QStringLiteral("State"));
        p.state->setAlignment(Qt::AlignCenter);
        p.state->setFrameShape(QFrame::Panel);
        p.state->setFrameShadow(QFrame::Sunken);
        p.state->setAutoFillBackground(true);
        p.called = valueLabel(p.frame, QStringLiteral("Called"));
        p.time = valueLabel(p.frame, QStringLiteral("Time"));
        p.grade = valueLabel(p.frame, QStringLiteral("Grade"));

        auto *grid = new QGridLayout(p.frame);
        grid->setContentsMargins(3, 2, 3, 2);
        grid->setSpacing(1);
        grid->addWidget(p.title, 0, 0, 1, 2);
        grid->addWidget(p.state, 1, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("被叫"), p.frame), 2, 0);
        grid->addWidget(p.called, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("时长"), p.frame), 3, 0);
        grid->addWidget(p.time, 3, 1);
        grid->addWidget(new QLabel(QStringLiteral("等级"), p.frame), 4, 0);
        grid->addWidget(p.grade, 4, 1);
        grid->setColumnStretch(1, 1);
        // The panel area may already be visible, and a child added to a widget that is already
        // shown stays hidden until it is shown itself.
        p.frame->show();
        // Stored before showPanel runs, because showPanel ignores indexes beyond m_panels.
        m_panels.push_back(p);
        showPanel(i);
    }
    // Rounds up: 12 panels need 3 rows, and the area becomes 693 by 273. With no panels it is 693
    // by 3.
    const int rows = (n + PanelsPerRow - 1) / PanelsPerRow;
    m_panelArea->resize(PanelsPerRow * 138 + 3, rows * 90 + 3);
    showCounts();
}

void TfrmUMiraMonPc::showPanel(int i)
{
    // Signals for rows that have no panel yet are ignored.
    if (i < 0 || i >= int(m_panels.size()))
        return;
    const ExtPanelModel *model = m_monitor.panels();
    const QModelIndex index = model->index(i);
    const PanelWidgets &p = m_panels[size_t(i)];
    p.title->setText(index.data(ExtPanelModel::TitleRole).toString());
    p.state->setText(index.data(ExtPanelModel::StateTextRole).toString());
    QPalette palette = p.state->palette();
    // Both colours go through lookColor with the label's own palette, so ButtonFace resolves to
    // that palette's button colour.
    palette.setColor(QPalette::Window, lookColor(index.data(ExtPanelModel::BackgroundRole).toString(), palette));
    palette.setColor(QPalette::WindowText, lookColor(index.data(ExtPanelModel::ForegroundRole).toString(), palette));
    p.state->setPalette(palette);
    p.called->setText(index.data(ExtPanelModel::CalledRole).toString());
    p.time->setText(index.data(ExtPanelModel::TimeRole).toString());
    p.grade->setText(index.data(ExtPanelModel::GradeRole).toString());
}

void TfrmUMiraMonPc::showCounts()
{
    const ExtPanelModel::Counts c = m_monitor.panels()->counts();
    m_roomCounts->setText(QStringLiteral("通话 %1    振铃 %2    摘机 %3    空闲 %4")
                              .arg(c.talking).arg(c.ringing).arg(c.offHook).arg(c.idle));
}

QWidget *TfrmUMiraMonPc::buildResult()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("PageResult"));

    m_editCaller = new QLineEdit(pane);
    m_editCaller->setObjectName(QStringLiteral("EditCaller"));
    m_editCaller->setMaximumWidth(120);
    m_editCalled = new QLineEdit(pane);
    m_editCalled->setObjectName(QStringLiteral("EditCalled"));
    m_editCalled->setMaximumWidth(120);
    // The called filter accepts digits only; the caller filter takes any text.
    m_editCalled->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editCalled));
    // One filter object serves both fields and is deleted with the pane.
    auto *clearer = new ClearOnDoubleClick(pane);
    m_editCaller->installEventFilter(clearer);
    m_editCalled->installEventFilter(clearer);
    BillRollModel *bills = m_monitor.bills();
    // Every edit filters the list again at once; there is no apply step.
    connect(m_editCaller, &QLineEdit::textChanged, bills, &BillRollModel::setCallerText);
    connect(m_editCalled, &QLineEdit::textChanged, bills, &BillRollModel::setCalledText);

    m_textCount = new QLabel(pane);
    m_textCount->setObjectName(QStringLiteral("TextCount"));
    m_textTotal = new QLabel(pane);
    m_textTotal->setObjectName(QStringLiteral("TextTotal"));
    for (QLabel *l : {m_textCount, m_textTotal}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(80);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Without counters nothing is connected, and showTotals leaves both labels empty.
    if (TodayCounters *counters = m_monitor.todayCounters())
        connect(counters, &TodayCounters::changed, this, &TfrmUMiraMonPc::showTotals);
    showTotals();

    m_billLock = new QCheckBox(QStringLiteral("话单暂锁"), pane);
    m_billLock->setObjectName(QStringLiteral("CheckBillLock"));
    // The check box is hidden but still wired: toggling it from code sets the monitor's bill lock.
    m_billLock->hide();
    connect(m_billLock, &QCheckBox::toggled, &m_monitor, &LiveMonitor::setBillLock);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("主叫号码"), pane));
    filters->addWidget(m_editCaller);
    filters->addWidget(new QLabel(QStringLiteral("被叫号码"), pane));
    filters->addWidget(m_editCalled);
    filters->addStretch(1);
    filters->addWidget(new QLabel(QStringLiteral("当日话单"), pane));
    filters->addWidget(m_textCount);
    filters->addWidget(new QLabel(QStringLiteral("当日话费"), pane));
    filters->addWidget(m_textTotal);
    filters->addWidget(m_billLock);

    m_gridBill = new QTableView(pane);
    m_gridBill->setObjectName(QStringLiteral("GridBill"));
    m_gridBill->setModel(bills);
    m_gridBill->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridBill->setSelectionMode(QAbstractItemView::NoSelection);
    // The grid never scrolls by itself; ScrollBill passes positions to the bill model instead.
    m_gridBill->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridBill->verticalHeader()->hide();
    m_gridBill->verticalHeader()->setDefaultSectionSize(20);
    // Text colour comes from TextColorRole. A bold role of 0 turns bold off in ColorTextDelegate.
    m_gridBill->setItemDelegate(new ColorTextDelegate(BillRollModel::TextColorRole, 0, m_gridBill));
    m_gridBill->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as their titles and widest values, so that the record pane holds
    // them all; the last one stretches to the edge.
    fitColumnsToSamples(m_gridBill,
                        {{BillRollModel::ID, QStringLiteral("00000")},
                         {BillRollModel::Caller, QStringLiteral("00000000")},
                         {BillRollModel::Recver, QStringLiteral("00000000000000000000")},
                         {BillRollModel::Dest, QString(8, QChar(0x56FD))}, // a name's 16 bytes: 8 characters
                         {BillRollModel::StartTime, QStringLiteral("00-00 00:00:00")},
                         {BillRollModel::TimeLength, QStringLiteral("00:00:00")},
                         {BillRollModel::Fee, QStringLiteral("0000.00")},
                         {BillRollModel::Tag2, QStringLiteral("0000.00")},
                         {BillRollModel::Total, QStringLiteral("0000.00")},
                         {BillRollModel::FeeRatio, QStringLiteral("000.00")}},
                        false);

    m_scrollBill = new QScrollBar(Qt::Vertical, pane);
    m_scrollBill->setObjectName(QStringLiteral("ScrollBill"));
    // Arrow clicks and page clicks report at once; when actionTriggered fires, sliderPosition
    // already holds the new position.
    connect(m_scrollBill, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepAdd:
        case QAbstractSlider::SliderPageStepSub:
            m_monitor.bills()->scrolled(m_scrollBill->sliderPosition());
            break;
        default:
            break; // dragging the thumb waits for its release
        }
    });
    // A drag reports only its final position.
    connect(m_scrollBill, &QScrollBar::sliderReleased, this,
            [this] { m_monitor.bills()->scrolled(m_scrollBill->sliderPosition()); });
    connect(bills, &BillRollModel::scrollChanged, this, &TfrmUMiraMonPc::followScroll);
    // Sets the bar from the model before any scroll has happened.
    followScroll();

    auto *list = new QHBoxLayout;
    list->setSpacing(0);
    list->addWidget(m_gridBill, 1);
    list->addWidget(m_scrollBill);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(filters);
    layout->addLayout(list, 1);
    return pane;
}

void TfrmUMiraMonPc::followScroll()
{
    const BillRollModel *bills = m_monitor.bills();
    // Blocks the bar's signals while it is set from the model, so that setting it emits nothing.
    const QSignalBlocker block(m_scrollBill);
    // The range and page step are set before the value, so the value is not clamped against an old
    // range.
    m_scrollBill->setRange(0, bills->scrollMaximum());
    m_scrollBill->setPageStep(bills->scrollPageStep());
    m_scrollBill->setValue(bills->position());
}

void TfrmUMiraMonPc::showTotals()
{
    const TodayCounters *counters = m_monitor.todayCounters();
    m_textCount->setText(counters ? counters->countText() : QString());
    m_textTotal->setText(counters ? counters->totalText() : QString());
}

QFrame *TfrmUMiraMonPc::panel(int index) const
{
    // Returns nullptr for a negative index or for one at or past the number of panels.
    return (index >= 0 && index < int(m_panels.size())) ? m_panels[size_t(index)].frame : nullptr;
}

void TfrmUMiraMonPc::OpenMonitor(int page)
{
    // Each opening reloads the list and the day's counters.
    m_monitor.reloadBill();
    showTotals();
    m_full = false;
    m_pageMon->setCurrentIndex(page);
    m_pageResult->show();
    // The splitter takes the kept height only once it has its own size: before the window
    // is shown it has none, and sizes set then are shared out in proportion later.
    m_keptHeightPending = true;
    // Applies the height at once if the splitter is already visible; otherwise the flag waits for
    // its Show event.
    applyKeptHeight();
}

void TfrmUMiraMonPc::applyKeptHeight()
{
    // Nothing to do when no OpenMonitor is waiting, in full mode, or while the splitter is hidden
    // and has no real height.
    if (!m_keptHeightPending || m_full || !m_split->isVisible())
        return;
    // Cleared first, so later Show events leave alone whatever the user drags.
    m_keptHeightPending = false;
    const int available = m_split->height() - m_split->handleWidth();
    // The lower pane gets the rest, but never less than 100. Example: a height of 600 and a handle
    // of 5 leave 595, giving sizes 300 and 295. At a height of 350 the list still asks for 100,
    // more than fits, and the splitter shares out the space itself.
    m_split->setSizes({m_upperHeight, qMax(100, available - m_upperHeight)});
}

bool TfrmUMiraMonPc::eventFilter(QObject *watched, QEvent *event)
{
    // Every event is passed on; this filter only watches for the splitter's Show.
    if (watched == m_split && event->type() == QEvent::Show)
        applyKeptHeight();
    return QWidget::eventFilter(watched, event);
}

void TfrmUMiraMonPc::OpenMonitorFull(int page)
{
    // Cancels any pending height, so a later Show cannot resize the hidden list. m_upperHeight is
    // kept for the next OpenMonitor.
    m_full = true;
    m_keptHeightPending = false;
    // Page 0 opens tab 1, and page 2 opens the static view at tab 3.
    m_pageMon->setCurrentIndex(page + 1);
    m_pageResult->hide();
}
