/*
 * Builds the signal-monitor window: a menu bar whose actions switch SignalMonitor's display
 * options, pause, clear and save; a one-column log table and a fixed-size buffer grid, both fed by
 * the monitor's models; and a status label that shows the monitor's drop counts. The window only
 * presents, and all state lives in m_monitor. openMonitor() attaches m_monitor to the link and
 * closeEvent() detaches it. The log follows its end only while the user has not scrolled back, and
 * this is decided just before each insertion.
 */
#include "link/TfrmUmsgShow.h"

#include "link/ExchangeLink.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableView>

namespace {
// Side of one buffer-grid cell in pixels, used for both headers and every section.
constexpr int CellPx = 20;
// Fixed width of the right-hand area that holds the grid; the grid's own size comes from CellPx,
// so a wider grid scrolls inside this area.
constexpr int ScrollBoxWidth = 283;
constexpr int LogColumns = 120; // characters a log line may take before it is cut off
} // namespace

// Qt::WindowStaysOnTopHint keeps the monitor above other windows; m_link is held by reference, so
// the link must outlive this window.
TfrmUmsgShow::TfrmUmsgShow(ExchangeLink &link, const QString &reportFolder, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_link(link), m_reportFolder(reportFolder)
{
    setObjectName(QStringLiteral("TfrmUmsgShow"));
    setWindowTitle(QStringLiteral("信令监控"));
    resize(760, 520);

    QMenuBar *bar = menuBar();
    QAction *quit = bar->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("N1"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *show = bar->addMenu(QStringLiteral("信息显示"));
    // addCheck ticks each action before it is connected, so the initial tick emits no toggled to
    // the monitor; only later changes reach it.
    QAction *receive = addCheck(show, QStringLiteral("N_ShowReSend"), QStringLiteral("显示接收信令"));
    connect(receive, &QAction::toggled, this, [this](bool on) { m_monitor.setShowReceive(on); });
    QAction *send = addCheck(show, QStringLiteral("N_ShowSend"), QStringLiteral("显示发送信令"));
    connect(send, &QAction::toggled, this, [this](bool on) { m_monitor.setShowSend(on); });
    QAction *buffer = addCheck(show, QStringLiteral("N_showVc"), QStringLiteral("显示缓冲数据"));
    connect(buffer, &QAction::toggled, this, [this](bool on) {
        m_monitor.setShowBuffer(on);
        // m_scrollBox is only assigned further down, which is enough because the toggle cannot
        // fire until the constructor has returned.
        m_scrollBox->setVisible(on);
    });
    show->addSeparator();
    QAction *pause = show->addAction(QStringLiteral("暂停显示"));
    pause->setObjectName(QStringLiteral("N_Pause"));
    pause->setCheckable(true);
    // Unlike the three display options, pause starts unticked.
    connect(pause, &QAction::toggled, this, [this](bool on) { m_monitor.setHeld(on); });

    QAction *clearLog = bar->addAction(QStringLiteral("清除信令显示"));
    clearLog->setObjectName(QStringLiteral("N4"));
    connect(clearLog, &QAction::triggered, &m_monitor, &SignalMonitor::clearLog);
    QAction *clearBuffer = bar->addAction(QStringLiteral("清除缓冲数据"));
    clearBuffer->setObjectName(QStringLiteral("N5"));
    connect(clearBuffer, &QAction::triggered, &m_monitor, &SignalMonitor::clearBuffer);
    QAction *save = bar->addAction(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("N3"));
    connect(save, &QAction::triggered, this, [this] { m_monitor.saveLog(m_reportFolder); });

    auto *body = new QWidget(this);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A table of one column: the rows have one fixed height, so that a log of a busy day
    // costs only the lines on screen, and the column is wide enough to scroll sideways over
    // long lines.
    m_memo = new QTableView(body);
    m_memo->setObjectName(QStringLiteral("Memo_Show"));
    m_memo->setModel(m_monitor.logModel());
    m_memo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_memo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_memo->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_memo->setWordWrap(false);
    m_memo->setShowGrid(false);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memo->horizontalHeader()->hide();
    m_memo->verticalHeader()->hide();
    const QFontMetrics metrics(m_memo->font());
    m_memo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is fixed at the font height plus 2 pixels, so the view never has to measure
    // rows to lay them out.
    m_memo->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    m_memo->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The column fits 120 digits of the fixed font plus 8 pixels: with an 8-pixel '0' that is 968
    // pixels, and longer text is clipped.
    m_memo->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QLatin1Char('0')) * LogColumns + 8);
    auto *copy = new QAction(QStringLiteral("复制"), m_memo);
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut makes Ctrl+C act only while the log has focus, so the shortcut is not taken
    // from other widgets.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        QModelIndexList chosen = m_memo->selectionModel()->selectedRows();
        // selectedRows comes in the order the rows were picked; sorting the indexes puts them top
        // to bottom, so rows picked as 7, 2, 5 are copied as 2, 5, 7.
        std::sort(chosen.begin(), chosen.end());
        QStringList text;
        for (const QModelIndex &i : std::as_const(chosen))
            text << i.data().toString();
        QGuiApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
    });
    m_memo->addAction(copy);
    // ActionsContextMenu puts the copy action on the log's right-click menu.
    m_memo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // New lines keep the view at the end while it is there; one scrolled back stays put.
    connect(m_monitor.logModel(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar *bar = m_memo->verticalScrollBar();
        // This is read before the insertion, because afterwards the maximum has grown and a view
        // that was at the end would no longer seem to be.
        m_follow = bar->value() >= bar->maximum();
    });
    connect(m_monitor.logModel(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_follow)
            m_memo->scrollToBottom();
    });
    layout->addWidget(m_memo, 1);

    m_scrollBox = new QScrollArea(body);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox_vist"));
    m_scrollBox->setFixedWidth(ScrollBoxWidth);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("GridVoc"));
    m_grid->setModel(m_monitor.bufferModel());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QHeaderView *header : {m_grid->horizontalHeader(), m_grid->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(CellPx);
        header->setDefaultSectionSize(CellPx);
        header->setDefaultAlignment(Qt::AlignCenter);
    }
    m_grid->horizontalHeader()->setFixedHeight(CellPx);
    m_grid->verticalHeader()->setFixedWidth(CellPx);
    // One extra CellPx row and column hold the headers, and the frame is counted on both sides, so
    // the grid needs no scroll bars of its own.
    m_grid->setFixedSize(CellPx * (MonitorBufferModel::Columns + 1) + 2 * m_grid->frameWidth(),
                         CellPx * (MonitorBufferModel::Rows + 1) + 2 * m_grid->frameWidth());
    m_scrollBox->setWidget(m_grid);
    layout->addWidget(m_scrollBox);
    setCentralWidget(body);

    // What the link dropped (lines without "CC", values that failed their check, ...).
    auto *drops = new QLabel(this);
    drops->setObjectName(QStringLiteral("DropCounts"));
    statusBar()->addWidget(drops, 1);
    connect(&m_monitor, &SignalMonitor::dropsChanged, drops, &QLabel::setText);
}

QAction *TfrmUmsgShow::addCheck(QMenu *menu, const QString &name, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setCheckable(true);
    action->setChecked(true);
    return action;
}

void TfrmUmsgShow::openMonitor()
{
    // Attaching happens on every call, even when the window is already shown.
    m_monitor.attach(m_link);
    // Only a hidden window is moved to the top left of the primary screen; a window already on
    // screen keeps where the user put it.
    if (!isVisible()) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().topLeft());
    }
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmUmsgShow::closeEvent(QCloseEvent *event)
{
    // Detaching before the base handler stops traffic reaching the monitor while the window is
    // closed; openMonitor() attaches it again.
    m_monitor.detach();
    QMainWindow::closeEvent(event);
}
