#include "link/TfrmUmsgShow.h"

#include "link/ExchangeLink.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>

namespace {
constexpr int CellPx = 20;
constexpr int ScrollBoxWidth = 283;
} // namespace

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
    QAction *receive = addCheck(show, QStringLiteral("N_ShowReSend"), QStringLiteral("显示接收信令"));
    connect(receive, &QAction::toggled, this, [this](bool on) { m_monitor.setShowReceive(on); });
    QAction *send = addCheck(show, QStringLiteral("N_ShowSend"), QStringLiteral("显示发送信令"));
    connect(send, &QAction::toggled, this, [this](bool on) { m_monitor.setShowSend(on); });
    QAction *buffer = addCheck(show, QStringLiteral("N_showVc"), QStringLiteral("显示缓冲数据"));
    connect(buffer, &QAction::toggled, this, [this](bool on) {
        m_monitor.setShowBuffer(on);
        m_scrollBox->setVisible(on);
    });
    show->addSeparator();
    m_pause = show->addAction(QStringLiteral("暂停显示"));
    m_pause->setObjectName(QStringLiteral("N_Pause"));
    m_pause->setCheckable(true);
    connect(m_pause, &QAction::toggled, this, &TfrmUmsgShow::syncLog);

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
    m_memo = new QPlainTextEdit(body);
    m_memo->setObjectName(QStringLiteral("Memo_Show"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(m_memo, 1);

    m_scrollBox = new QScrollArea(body);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox_vist"));
    m_scrollBox->setFixedWidth(ScrollBoxWidth);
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
    m_grid->setFixedSize(CellPx * (MonitorBufferModel::Columns + 1) + 2 * m_grid->frameWidth(),
                         CellPx * (MonitorBufferModel::Rows + 1) + 2 * m_grid->frameWidth());
    m_scrollBox->setWidget(m_grid);
    layout->addWidget(m_scrollBox);
    setCentralWidget(body);

    m_sync.setSingleShot(true);
    m_sync.setInterval(0);
    connect(&m_sync, &QTimer::timeout, this, &TfrmUmsgShow::syncLog);
    connect(&m_monitor, &SignalMonitor::linesAdded, this, [this] {
        if (!m_sync.isActive())
            m_sync.start();
    });
    connect(&m_monitor, &SignalMonitor::logCleared, this, [this] {
        m_memo->clear();
        m_shown = 0;
    });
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
    m_monitor.attach(m_link);
    if (!isVisible()) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().topLeft());
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmUmsgShow::syncLog()
{
    m_sync.stop();
    if (m_pause->isChecked())
        return;
    const QStringList &lines = m_monitor.lines();
    if (m_shown >= lines.size())
        return;
    m_memo->appendPlainText(lines.mid(m_shown).join(QLatin1Char('\n')));
    m_shown = int(lines.size());
}

void TfrmUmsgShow::closeEvent(QCloseEvent *event)
{
    m_monitor.detach();
    QMainWindow::closeEvent(event);
}
