/*
 * Builds the main working window inside the outer window: a toolbar and a tool-box navigation bar
 * generated from the Navigation tables, a display area showing one working window at a time, and a
 * status bar with six panels plus the notice area. Every button and item goes through choose(),
 * which checks the right, hides what the entry names, runs the operation picked by open() and sets
 * Panel3. The working windows arrive later through setWindows(); until then the opening operations
 * that need them return false. Link signals drive the three lamps and Panel4, a one-second timer
 * drives the clock in Panel2, and the operator session drives Panel1 and the return to the
 * overview.
 */
#include "ui/TfrmUOroMain.h"

#include "app/AppCore.h"
#include "billing/CallRecordIntake.h"
#include "billing/charges/TfrmUMiraBillResult.h"
#include "billing/tariffs/DestinationPage.h"
#include "billing/tariffs/TariffPage.h"
#include "core/Dialogs.h"
#include "operators/LoginFlow.h"
#include "operators/Operators.h"
#include "operators/TfrmUMiraRight.h"
#include "link/TfrmUcomConfig.h"
#include "link/TfrmUmsgShow.h"
#include "monitor/TfrmUMiraMonPc.h"
#include "monitor/TfrmUWakeRecord.h"
#include "params/PlaceholderPage.h"
#include "params/TfrmUMirapara.h"
#include "params/accounts/AccountsPage.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/trunks/TrunksPage.h"
#include "ui/NoticePanelView.h"
#include "params/batch/LedgerListDialog.h"
#include "ui/TfrmUabout.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The navigation bar's and the status panels' widths. They are the least a bar or panel
// gets: where a text needs more at the platform's font, the text wins.
constexpr int OutBarWidth = 75;
// Panels 0 to 5 hold, in order: the host name, the operator, the clock, the current view, the link
// text and the version.
constexpr int PanelWidths[6] = {78, 82, 116, 120, 160, 50};
// The room the common style keeps beside a tool-box tab's text inside the tab's contents
// rectangle (4 pixels before it, 8 after it).
constexpr int ToolBoxLabelInset = 12;
// Host names longer than 50 characters are cut before they reach Panel0.
constexpr int HostNameMax = 50;
// A send or receive lamp stays lit at least this long after its last busy signal, so even brief
// traffic is visible.
constexpr int IndicatorHoldMs = 150;
// The parameter-window page that OpenCharges(1) shows.
constexpr int RawRecordsPage = 12;

// The pictures are drawn here rather than shipped: a coloured tile with the caption's
// first character for buttons and items, a lamp for the indicators.
QIcon tileIcon(const QString &text, const QColor &colour, int size)
{
    // Draws at size by size pixels: a rounded tile with a corner radius of a fifth of the size,
    // and the caption's first character in bold white at three fifths of the size. An empty
    // caption draws only the tile.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont font = p.font();
    font.setPixelSize(size * 3 / 5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, text.left(1));
    return QIcon(pixmap);
}

QPixmap lamp(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient is centred up and to the left of the lamp's centre at (8, 8), which gives the
    // lamp a highlight.
    QRadialGradient glow(6, 6, 8);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour);
    p.setBrush(glow);
    p.setPen(colour.darker(160));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pixmap;
}

QColor colourOf(int index)
{
    static const QColor colours[] = {QColor(0x2e, 0x6d, 0xb4), QColor(0x3a, 0x8f, 0x4b), QColor(0xb5, 0x6b, 0x1f),
                                     QColor(0x8a, 0x3f, 0x9e), QColor(0x9e, 0x2f, 0x3a), QColor(0x2f, 0x8c, 0x8c)};
    // The six colours cycle, so index 7 gets the second colour; callers pass counters that start
    // at 0.
    return colours[index % 6];
}

} // namespace

TfrmUOroMain::TfrmUOroMain(AppCore &core, QWidget *parent)
    : QMainWindow(parent), m_core(core)
{
    setObjectName(QStringLiteral("TfrmUOroMain"));
    // Inside the outer window: a plain child, not a window of its own.
    setWindowFlags(Qt::Widget);

    buildToolBar();
    auto *body = new QWidget(this);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // buildOutBar() creates m_outBar, so it has to run before the next line adds the bar to the
    // layout.
    buildOutBar();
    layout->addWidget(m_outBar);
    m_displayArea = new QWidget(body);
    m_displayArea->setObjectName(QStringLiteral("DisplayFunc"));
    auto *display = new QVBoxLayout(m_displayArea);
    display->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_displayArea, 1);
    setCentralWidget(body);
    buildStatusBar();

    // m_msgShow must exist before the session handler below runs, because that handler reads its
    // visibility.
    m_msgShow = new TfrmUmsgShow(m_core.link(), m_core.paths().reportDir(), this);
    m_about = new TfrmUabout(this);

    // The link indicators and Panel4 follow the link. Lamps 0 and 1 blink while the link
    // stands, 2 is off (and the idle send and receive lamp).
    m_lamps[0] = lamp(QColor(0x20, 0xd0, 0x40));
    m_lamps[1] = lamp(QColor(0x10, 0x60, 0x20));
    m_lamps[IdleLamp] = lamp(QColor(0x80, 0x80, 0x80));
    m_lamps[SendLamp] = lamp(QColor(0xf0, 0xa0, 0x10));
    m_lamps[ReceiveLamp] = lamp(QColor(0xe0, 0x30, 0x30));
    ExchangeLink &link = m_core.link();
    connect(&link, &ExchangeLink::linkIndicatorChanged, this, &TfrmUOroMain::setLinkPicture);
    connect(&link, &ExchangeLink::sendIndicatorChanged, this, &TfrmUOroMain::setSendBusy);
    connect(&link, &ExchangeLink::receiveIndicatorChanged, this, &TfrmUOroMain::setReceiveBusy);
    connect(&link, &ExchangeLink::statusTextChanged, this, &TfrmUOroMain::showLinkText);
    // On a state change the text is read again from the link, so Panel4's colour, which depends on
    // the state, is applied again even when the text is the same.
    connect(&link, &ExchangeLink::linkStateChanged, this, [this] { showLinkText(m_core.link().statusText()); });
    // The initial lamp is picture 0 only when the link is already connected; otherwise it is the
    // off picture 2.
    setLinkPicture(link.state() == LinkState::Connected ? 0 : 2);
    setSendBusy(false);
    setReceiveBusy(false);
    showLinkText(link.statusText());
    // Single-shot: each busy signal restarts it, so the lamps go dark 150 ms after the last one.
    m_indicatorHold.setSingleShot(true);
    m_indicatorHold.setInterval(IndicatorHoldMs);
    connect(&m_indicatorHold, &QTimer::timeout, this, &TfrmUOroMain::indicatorTick);

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TfrmUOroMain::clockTick);
    m_clock.start();
    // Called once directly so that Panel2 shows the time before the first tick a second later.
    clockTick();

    // Panel1 and the return to the overview follow the operator.
    auto &session = OperatorSession::instance();
    m_panels[1]->setText(session.statusText());
    // m_operator keeps the previous slot, so the handler can tell a change of operator from a
    // repeated signal for the same slot.
    m_operator = session.current();
    connect(&session, &OperatorSession::currentChanged, this, [this](int slot, const QString &text) {
        m_panels[1]->setText(text);
        // The pages were opened with the rights of the operator who opened them: whoever
        // takes over starts from the overview and opens them again through the gate.
        if (slot != m_operator)
            showMonitorOverview();
        m_operator = slot;
        // Only a logged-in operator watches the raw traffic: the signalling monitor closes
        // when nobody is logged in any more (its log stays for the next opening).
        if (slot < 0 && m_msgShow->isVisible())
            m_msgShow->close();
    });
    // A login returns to the overview even when the same slot logs in again.
    connect(&session, &OperatorSession::loggedIn, this, [this] { showMonitorOverview(); });
}

TfrmUOroMain::~TfrmUOroMain() = default;

void TfrmUOroMain::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // index picks each button's colour; the indicator box inserted before ToolButton2 does not
    // advance it.
    int index = 0;
    for (const Navigation::Entry &entry : Navigation::toolbar()) {
        if (entry.list == QLatin1String("ToolButton2"))
            m_toolBar->addWidget(buildIndicators());
        auto *button = new QToolButton(m_toolBar);
        button->setObjectName(entry.list);
        button->setText(entry.text);
        button->setToolTip(entry.hint);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(tileIcon(entry.text, colourOf(index++), 32));
        // The quick-settings button gets a menu with InstantPopup, so a click drops the menu down
        // and does not go through choose().
        if (entry.opens == Navigation::Opens::QuickSettings) {
            m_quick = new QMenu(button);
            m_quick->setObjectName(QStringLiteral("pom_flash"));
            for (const Navigation::QuickSetting &setting : Navigation::quickSettings()) {
                QAction *action = m_quick->addAction(setting.text);
                action->setObjectName(setting.name);
                connect(action, &QAction::triggered, this, [this, setting] { quickSetting(setting); });
            }
            button->setMenu(m_quick);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            // The entry is captured by value, so each button's handler carries its own copy of the
            // row.
            const Navigation::Entry row = entry;
            connect(button, &QToolButton::clicked, this, [this, row] { choose(row); });
        }
        m_toolBar->addWidget(button);
    }
}

QWidget *TfrmUOroMain::buildIndicators()
{
    auto *box = new QWidget(m_toolBar);
    box->setObjectName(QStringLiteral("PanelComm"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);
    // Builds one sunken frame with a picture and a caption, and returns the frame and the picture
    // label.
    const auto indicator = [&](const char *frameName, const char *imageName, const QString &hint) {
        auto *frame = new QFrame(box);
        frame->setObjectName(QLatin1String(frameName));
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setToolTip(hint);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(3, 3, 3, 3);
        auto *image = new QLabel(frame);
        image->setObjectName(QLatin1String(imageName));
        image->setToolTip(hint);
        image->setAlignment(Qt::AlignCenter);
        // The frame takes the clicks, so a double click on the picture is one on the frame.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(image);
        auto *caption = new QLabel(hint, frame);
        caption->setAlignment(Qt::AlignCenter);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(caption);
        layout->addWidget(frame);
        return std::pair{frame, image};
    };
    std::tie(m_commLink, m_imageLink) = indicator("PanelComm0", "ImageLink", QStringLiteral("联机"));
    m_imageSend = indicator("PanelComm2", "ImageSend", QStringLiteral("发送")).second;
    m_imageRecv = indicator("PanelComm1", "ImageRecv", QStringLiteral("接收")).second;
    // Only the link frame is filtered: a double click on it opens the signalling monitor through
    // eventFilter().
    m_commLink->installEventFilter(this);
    return box;
}

void TfrmUOroMain::buildOutBar()
{
    m_outBar = new QToolBox(this);
    m_outBar->setObjectName(QStringLiteral("fcOutBar_main"));
    // The width is computed before the lists exist; each list's grid cell is 8 pixels narrower
    // than the bar.
    const int barWidth = outBarWidth();
    m_outBar->setFixedWidth(barWidth);
    int colour = 0;
    for (const Navigation::Group &group : Navigation::groups()) {
        auto *list = new QListWidget(m_outBar);
        list->setObjectName(group.list);
        list->setViewMode(QListView::IconMode);
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(false);
        list->setMovement(QListView::Static);
        list->setIconSize(QSize(32, 32));
        list->setGridSize(QSize(barWidth - 8, 58));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (const Navigation::Entry &entry : Navigation::itemsOf(group.list)) {
            auto *item = new QListWidgetItem(tileIcon(entry.text, colourOf(colour), 32), entry.text, list);
            // The tag is stored on the item so the click handler can look the entry up with
            // find(); the item's row is not used.
            item->setData(Qt::UserRole, entry.tag);
            item->setTextAlignment(Qt::AlignHCenter);
        }
        ++colour;
        // The list name is captured by value, so each list's handler looks only among its own
        // group's entries.
        connect(list, &QListWidget::itemClicked, this, [this, name = group.list](QListWidgetItem *item) {
            if (const Navigation::Entry *entry = Navigation::find(name, item->data(Qt::UserRole).toInt()))
                choose(*entry);
        });
        m_outBar->addItem(list, group.title);
    }
    // "系统监控" is open at start.
    m_outBar->setCurrentIndex(0);
}

int TfrmUOroMain::outBarWidth() const
{
    // The style elides a group title that does not fit its tab (the open group's title is
    // bold): the bar is as wide as the widest title needs, 75 pixels at least.
    QStyleOptionToolBox option;
    option.initFrom(m_outBar);
    // A wide probe tab lets the style report how much of a tab it keeps for itself: the probe
    // width minus the contents width. Example: contents of 380 on a probe of 400 means 20 pixels,
    // so a 60-pixel bold title needs 60 + 20 + 12 plus twice the frame width.
    const int probe = 400;
    option.rect = QRect(0, 0, probe, 24);
    const QRect contents = m_outBar->style()->subElementRect(QStyle::SE_ToolBoxTabContents, &option, m_outBar);
    QFont bold = m_outBar->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const Navigation::Group &group : Navigation::groups())
        widest = qMax(widest, metrics.horizontalAdvance(group.title));
    const int needed = widest + (probe - contents.width()) + ToolBoxLabelInset + 2 * m_outBar->frameWidth();
    return qMax(OutBarWidth, needed);
}

void TfrmUOroMain::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("fcStatusBar_main"));
    m_statusBar->setSizeGripEnabled(false);
    setStatusBar(m_statusBar);
    for (int n = 0; n < 6; ++n) {
        auto *label = new QLabel(m_statusBar);
        label->setObjectName(QStringLiteral("Panel%1").arg(n));
        // The panel's width, or its text's when that is wider: the clock's seconds, a long
        // computer name or link text are shown whole.
        label->setMinimumWidth(PanelWidths[n]);
        // A fixed horizontal policy with a minimum width keeps each panel at its own size; only
        // the notice area stretches.
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_statusBar->addWidget(label);
        m_panels[n] = label;
    }
    // The cut name is also used as the tooltip, so the tooltip never shows more than the panel.
    m_panels[0]->setText(QHostInfo::localHostName().left(HostNameMax));
    m_panels[0]->setToolTip(m_panels[0]->text());
    // Panel1 is filtered so that a double click on it returns to the default login.
    m_panels[1]->installEventFilter(this);
    m_panels[3]->setText(QStringLiteral("综合监控"));
    m_panels[5]->setText(TfrmUabout::version());

    // The notice area after the panels: what needs the operator's eye, the most urgent
    // first (call records that cannot be stored, writes the exchange has not confirmed, ...).
    m_noticePanel = new NoticePanelView(m_core.notices(), m_statusBar);
    // Stretch 1 gives the notice area all the status-bar width the six panels leave free.
    m_statusBar->addPermanentWidget(m_noticePanel, 1);
    // Behind the notice of unconfirmed writes: their list, with "重发" and "忽略".
    m_noticePanel->setOpener(AppCore::unconfirmedNoticeKey(), [this] { openLedgerList(); });
}

void TfrmUOroMain::openLedgerList()
{
    // Created on first use with this window as parent, then reused; show, raise and activate bring
    // an existing dialog back to the front.
    if (!m_ledgerList)
        m_ledgerList = new LedgerListDialog(m_core.ledger(), this);
    m_ledgerList->show();
    m_ledgerList->raise();
    m_ledgerList->activateWindow();
}

void TfrmUOroMain::setWindows(const WorkingWindows &windows)
{
    m_windows = windows;
    auto *layout = m_displayArea->layout();
    // The wake-record window is not placed in the display area; open() shows it as its own window
    // through showAtTopLeft().
    for (QWidget *w : {static_cast<QWidget *>(windows.monitor), static_cast<QWidget *>(windows.parameters),
                       static_cast<QWidget *>(windows.operators), windows.charges, windows.rooms, windows.backup,
                       windows.web, windows.central}) {
        // Null windows are skipped, and a window already in the layout is not added twice, so
        // setWindows() can run again with the same windows.
        if (w && layout->indexOf(w) < 0) {
            w->hide();
            layout->addWidget(w);
        }
    }
    // After each new set of windows, the monitor overview is shown.
    showMonitorOverview();
}

QLabel *TfrmUOroMain::panel(int n) const
{
    // Gives nullptr for any n outside 0 to 5.
    return n >= 0 && n < 6 ? m_panels[n] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Navigation

bool TfrmUOroMain::choose(const Navigation::Entry &entry)
{
    // A right of 0 or less asks nothing. When the right is missing, nothing is hidden and the
    // display stays as it was.
    if (entry.right > 0 && !HasRight(entry.right)) {
        ShowNoRight();
        return false;
    }
    // hideFor() runs before open(), so the opening operation finds the parameter window or its
    // tabs already hidden.
    hideFor(entry.hides);
    bool opened = false;
    try {
        opened = open(entry);
    } catch (const std::exception &) {
        // An opening that fails leaves the display as it was.
        opened = false;
    }
    // Panel3 changes only when the opening succeeded and the entry names a status.
    if (opened && !entry.status.isEmpty())
        m_panels[3]->setText(entry.status);
    return opened;
}

void TfrmUOroMain::hideFor(Navigation::Hides hides)
{
    switch (hides) {
    case Navigation::Hides::Nothing:
        break;
    // ParameterWindow hides the whole parameter window. PageTabs keeps the window and hides only
    // its tabs, so showPage() leaves just the one page in view.
    case Navigation::Hides::ParameterWindow:
        if (m_windows.parameters)
            m_windows.parameters->hide();
        break;
    case Navigation::Hides::PageTabs:
        if (m_windows.parameters)
            m_windows.parameters->setTabsVisible(false);
        break;
    case Navigation::Hides::OperatorTabs:
        if (m_windows.operators)
            m_windows.operators->setTabsVisible(false);
        break;
    }
}

bool TfrmUOroMain::open(const Navigation::Entry &entry)
{
    using O = Navigation::Opens;
    // Each window-based operation returns false when its window was not set; the display then
    // stays as it was.
    switch (entry.opens) {
    case O::Monitor:
        return OpenMonitor(entry.page);
    case O::MonitorFull:
        return OpenMonitorFull(entry.page);
    case O::ExtPage:
        return OpenExtPage(entry.page);
    case O::AccPage:
        return OpenAccPage(entry.page);
    case O::TrkPage:
        return OpenTrkPage(entry.page);
    case O::ParaPage:
        return OpenParaPage(entry.page);
    case O::FeePage:
        return OpenFeePage(entry.page);
    case O::DestPage:
        return OpenDestPage(entry.page);
    case O::Charges:
        return OpenCharges(entry.page);
    case O::RightsPage:
        return OpenRightsPage(entry.page);
    case O::BackupPage:
        return OpenBackupPage();
    case O::WebPage:
        return OpenWebPage();
    case O::CentralPage:
        return OpenCentralPage();
    case O::LinkSettings:
        // LinkSettings, Login, QuickSettings, About and Exit report success whatever happens
        // inside their dialogs or menu.
        openLinkSettings(entry.page);
        return true;
    case O::Login:
        RunLogin();
        return true;
    case O::Rooms:
        if (!m_windows.rooms)
            return false;
        setDisplayWidget(m_windows.rooms);
        return true;
    case O::WakeRecords:
        if (!m_windows.wakeRecord)
            return false;
        m_windows.wakeRecord->showAtTopLeft();
        return true;
    case O::QuickSettings:
        // The button itself drops the menu down; from elsewhere it pops up below it.
        if (auto *button = m_toolBar->findChild<QToolButton *>(entry.list))
            m_quick->popup(button->mapToGlobal(QPoint(0, button->height())));
        return true;
    case O::About:
        m_about->exec();
        return true;
    case O::Exit:
        // The outer window asks the exit question.
        window()->close();
        return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

void TfrmUOroMain::quickSetting(const Navigation::QuickSetting &setting)
{
    // The extension family asks for the value and for its right itself.
    if (setting.name == QLatin1String("N1231"))
        m_core.extensions().quickGrade();
    else if (setting.name == QLatin1String("N321311"))
        m_core.extensions().quickWakeUp();
    else
        ShowMessage(PlaceholderPage::notProvided(), setting.text);
}

// ---------------------------------------------------------------------------------------
// Opening operations

void TfrmUOroMain::setDisplayWidget(QWidget *widget)
{
    // A null widget is ignored, and the current view stays.
    if (!widget)
        return;
    auto *layout = m_displayArea->layout();
    // Hides every other widget in the area, so at most one working window shows; layout items
    // without a widget are skipped.
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *w = layout->itemAt(i)->widget(); w && w != widget)
            w->hide();
    }
    // A widget not yet in the area is added before it is shown.
    if (layout->indexOf(widget) < 0)
        layout->addWidget(widget);
    widget->show();
}

QWidget *TfrmUOroMain::displayWidget() const
{
    auto *layout = m_displayArea->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // Returns the first widget in layout order that is not explicitly hidden, or nullptr when
        // none is. isHidden() works even while the main window itself is not yet shown.
        if (QWidget *w = layout->itemAt(i)->widget(); w && !w->isHidden())
            return w;
    }
    return nullptr;
}

void TfrmUOroMain::showMonitorOverview()
{
    // The parameter window is hidden first; Panel3 goes back to 综合监控 only if monitor page 0
    // actually opened.
    if (m_windows.parameters)
        m_windows.parameters->hide();
    if (OpenMonitor(0))
        m_panels[3]->setText(QStringLiteral("综合监控"));
}

bool TfrmUOroMain::OpenMonitor(int page)
{
    if (!m_windows.monitor)
        return false;
    setDisplayWidget(m_windows.monitor);
    m_windows.monitor->OpenMonitor(page);
    return true;
}

bool TfrmUOroMain::OpenMonitorFull(int page)
{
    if (!m_windows.monitor)
        return false;
    setDisplayWidget(m_windows.monitor);
    m_windows.monitor->OpenMonitorFull(page);
    return true;
}

bool TfrmUOroMain::showParameterPage(int page)
{
    // A page index the parameter window does not have gives false, and nothing changes.
    if (!m_windows.parameters || !m_windows.parameters->page(page))
        return false;
    // The page is chosen before the window is shown, so it appears on that page.
    m_windows.parameters->showPage(page);
    setDisplayWidget(m_windows.parameters);
    return true;
}

bool TfrmUOroMain::OpenExtPage(int page)
{
    if (!m_windows.parameters)
        return false;
    // Column setup runs only when the page at that index is an ExtensionsPage; any other page is
    // shown as it is.
    if (auto *extensions = qobject_cast<ExtensionsPage *>(m_windows.parameters->page(page)))
        extensions->setUpColumns();
    return showParameterPage(page);
}

bool TfrmUOroMain::OpenAccPage(int page)
{
    if (!m_windows.parameters)
        return false;
    // The grid shows as many rows as the exchange has accounts (the model sized it at load,
    // all 512 when the count cannot be read).
    if (auto *accounts = qobject_cast<AccountsPage *>(m_windows.parameters->page(page)))
        accounts->setUpColumns();
    return showParameterPage(page);
}

bool TfrmUOroMain::OpenTrkPage(int page)
{
    if (!m_windows.parameters)
        return false;
    if (auto *trunks = qobject_cast<TrunksPage *>(m_windows.parameters->page(page)))
        trunks->setUpColumns();
    return showParameterPage(page);
}

bool TfrmUOroMain::OpenParaPage(int page)
{
    return showParameterPage(page);
}

bool TfrmUOroMain::OpenFeePage(int page)
{
    if (!m_windows.parameters)
        return false;
    // Read-only unless the operator holds right 76 (the page decides at each opening).
    if (auto *tariffs = qobject_cast<TariffPage *>(m_windows.parameters->page(page)))
        tariffs->reopen();
    return showParameterPage(page);
}

bool TfrmUOroMain::OpenDestPage(int page)
{
    if (!m_windows.parameters)
        return false;
    // The destinations page is reopened on every opening, in the same way as the tariff page
    // above.
    if (auto *destinations = qobject_cast<DestinationPage *>(m_windows.parameters->page(page)))
        destinations->reopen();
    return showParameterPage(page);
}

bool TfrmUOroMain::OpenCentralPage()
{
    QWidget *page = m_windows.central;
    if (!page)
        return false;
    setDisplayWidget(page);
    return true;
}

bool TfrmUOroMain::OpenRightsPage(int page)
{
    if (!m_windows.operators)
        return false;
    m_windows.operators->showPage(page);
    setDisplayWidget(m_windows.operators);
    return true;
}

bool TfrmUOroMain::OpenBackupPage()
{
    QWidget *page = m_windows.backup;
    if (!page)
        return false;
    setDisplayWidget(page);
    return true;
}

bool TfrmUOroMain::OpenWebPage()
{
    QWidget *page = m_windows.web;
    if (!page)
        return false;
    setDisplayWidget(page);
    return true;
}

bool TfrmUOroMain::OpenCharges(int which)
{
    // which == 1 shows parameter page 12 and does not need the charge window; every other value
    // opens the charge window.
    if (which == 1)
        return showParameterPage(RawRecordsPage);
    QWidget *charges = m_windows.charges;
    if (!charges)
        return false;
    setDisplayWidget(charges);
    // The call-charge window opens afresh each time: today's unpaid records.
    if (auto *window = qobject_cast<TfrmUMiraBillResult *>(charges))
        window->openWindow();
    return true;
}

void TfrmUOroMain::openLinkSettings(int page)
{
    Q_UNUSED(page); // the window always opens on its first page, the link's
    // The dialog lives on the stack: exec() blocks until it closes, and its two connections end
    // with it.
    TfrmUcomConfig dialog(m_core.linkSettings(), this);
    connect(&dialog, &TfrmUcomConfig::reconnectRequested, &m_core, &AppCore::reopenLink);
    connect(&dialog, &TfrmUcomConfig::relayReopenRequested, &m_core, &AppCore::reopenRelay);
    dialog.exec();
}

void TfrmUOroMain::openSignallingMonitor()
{
    // With no operator logged in (slot below 0), the double click does nothing.
    if (OperatorSession::instance().current() < 0)
        return;
    m_msgShow->openMonitor();
}

// ---------------------------------------------------------------------------------------
// Indicators and status bar

void TfrmUOroMain::setLinkPicture(int picture)
{
    // A picture number outside 0 to 2 shows the off lamp, 2.
    if (picture < 0 || picture > 2)
        picture = 2;
    m_linkPicture = picture;
    m_imageLink->setPixmap(m_lamps[picture]);
    // The shown picture is also kept as a property, so it can be read back from the label.
    m_imageLink->setProperty("picture", picture);
}

void TfrmUOroMain::setSendBusy(bool busy)
{
    // Busy lights the lamp and restarts the hold. An off request while the hold runs is ignored,
    // and indicatorTick() turns the lamp off later. Example: busy at 0 ms, off at 20 ms ignored,
    // dark at 150 ms.
    if (busy) {
        m_sendBusy = true;
        m_imageSend->setPixmap(m_lamps[SendLamp]);
        m_indicatorHold.start();
    } else if (!m_indicatorHold.isActive()) {
        m_sendBusy = false;
        m_imageSend->setPixmap(m_lamps[IdleLamp]);
    }
}

void TfrmUOroMain::setReceiveBusy(bool busy)
{
    if (busy) {
        m_receiveBusy = true;
        m_imageRecv->setPixmap(m_lamps[ReceiveLamp]);
        m_indicatorHold.start();
    } else if (!m_indicatorHold.isActive()) {
        m_receiveBusy = false;
        m_imageRecv->setPixmap(m_lamps[IdleLamp]);
    }
}

void TfrmUOroMain::indicatorTick()
{
    // stop() makes sure isActive() is false, so the two off requests below are obeyed.
    m_indicatorHold.stop();
    setSendBusy(false);
    setReceiveBusy(false);
}

void TfrmUOroMain::showLinkText(const QString &text)
{
    m_panels[4]->setText(text);
    m_panels[4]->setToolTip(text);
    // A lost link stands out.
    const bool lost = m_core.link().state() == LinkState::Lost;
    m_panels[4]->setStyleSheet(lost ? QStringLiteral("QLabel { color: white; background: #c00000; }") : QString());
    // The property lets the lost state be read from the panel without parsing its style sheet.
    m_panels[4]->setProperty("lost", lost);
}

void TfrmUOroMain::clockTick()
{
    // The clock shows seconds, so its text can be wider than the panel's 116-pixel minimum, and
    // the panel then grows.
    m_panels[2]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

bool TfrmUOroMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only double clicks are consumed; every other event, and double clicks on other widgets, go
    // on to the base class.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_panels[1]) {
            ReturnToDefaultLogin();
            return true;
        }
        if (watched == m_commLink) {
            openSignallingMonitor();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
