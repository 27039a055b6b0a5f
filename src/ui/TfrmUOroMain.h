#pragma once

#include "ui/Navigation.h"

#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

class AppCore;
class NoticePanelView;
class LedgerListDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolBox;
class QToolButton;
class TfrmUMiraMonPc;
class TfrmUMirapara;
class TfrmUMiraRight;
class TfrmUWakeRecord;
class TfrmUabout;
class TfrmUmsgShow;

// The windows the main window shows or opens. All of them are made at start and live for
// the whole run; those of the display area become its children.
struct WorkingWindows
{
    TfrmUMiraMonPc *monitor = nullptr;
    TfrmUMirapara *parameters = nullptr;
    TfrmUMiraRight *operators = nullptr;
    QWidget *charges = nullptr; // the call-charge window
    QWidget *backup = nullptr;  // "数据备份"
    QWidget *web = nullptr;     // "网页访问"
    QWidget *central = nullptr; // "集中存储"
    TfrmUWakeRecord *wakeRecord = nullptr;
    QWidget *rooms = nullptr; // the room board "客房管理"
};

// The visible main window inside the outer window TfrmUmain: the toolbar ToolBar1 with the
// link indicators, the navigation bar fcOutBar_main (six groups of item lists), the display
// area DisplayFunc that shows one working window at a time, and the status bar
// fcStatusBar_main (Panel0 computer, Panel1 operator, Panel2 clock, Panel3 page, Panel4
// link, Panel5 version, then the notice area PanelNotice).
//
// Every item and button is a row of the Navigation tables and runs through choose():
// the gate first (a refusal shows "没有本功能的操作权限" and changes nothing), then what the
// row hides, the opening operation with the row's page, and the row's text in Panel3.
// After each login, and after the return to the default operator, the display goes back
// to the combined monitor view.
class TfrmUOroMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmUOroMain(AppCore &core, QWidget *parent = nullptr);
    ~TfrmUOroMain() override;

    // The display area, for the windows made for it.
    QWidget *displayArea() const { return m_displayArea; }
    // Takes the working windows and shows the combined monitor view.
    void setWindows(const WorkingWindows &windows);
    const WorkingWindows &windows() const { return m_windows; }

    // Runs a navigation entry (item or toolbar button) as its row says. True when it
    // opened what it names.
    bool choose(const Navigation::Entry &entry);

    // The opening operations. Each shows its window in the display area; one that finds
    // nothing to show leaves the display as it was and returns false. They ask no right:
    // choose() did.
    bool OpenMonitor(int page);
    bool OpenMonitorFull(int page);
    bool OpenExtPage(int page);
    bool OpenAccPage(int page);
    bool OpenTrkPage(int page);
    bool OpenParaPage(int page);
    bool OpenFeePage(int page);
    bool OpenDestPage(int page);
    bool OpenRightsPage(int page);
    bool OpenCentralPage();
    bool OpenCharges(int which);
    bool OpenBackupPage();
    bool OpenWebPage();
    // The link settings window, modal, on the page given.
    void openLinkSettings(int page);
    // The signalling monitor (a double click on PanelComm0 while somebody is logged in).
    void openSignallingMonitor();

    // The combined monitor view with "综合监控" in Panel3: the start, and after each login.
    void showMonitorOverview();
    // Puts the widget into the display area; every other one there is hidden.
    void setDisplayWidget(QWidget *widget);
    QWidget *displayWidget() const;

    QLabel *panel(int n) const;
    // The notice area of the status bar (PanelNotice).
    NoticePanelView *noticePanel() const { return m_noticePanel; }
    // The list of writes the exchange has not confirmed (made on first use).
    void openLedgerList();
    LedgerListDialog *ledgerList() const { return m_ledgerList; }
    TfrmUmsgShow *signallingMonitor() const { return m_msgShow; }
    TfrmUabout *aboutBox() const { return m_about; }
    // The picture the link indicator shows: 2 off, 0 and 1 alternating while connected.
    int linkPicture() const { return m_linkPicture; }
    bool sendBusy() const { return m_sendBusy; }
    bool receiveBusy() const { return m_receiveBusy; }

    // Panel2's clock (its timer's step).
    void clockTick();
    // The send and receive indicators go idle a moment after the last busy report, so
    // that a short burst can be seen; this is that timer's step.
    void indicatorTick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar();
    QWidget *buildIndicators();
    void buildOutBar();
    int outBarWidth() const;
    void buildStatusBar();
    void hideFor(Navigation::Hides hides);
    bool open(const Navigation::Entry &entry);
    void quickSetting(const Navigation::QuickSetting &setting);
    void setLinkPicture(int picture);
    void setSendBusy(bool busy);
    void setReceiveBusy(bool busy);
    void showLinkText(const QString &text);
    bool showParameterPage(int page);

    enum Lamp { IdleLamp = 2, SendLamp = 3, ReceiveLamp = 4 };

    AppCore &m_core;
    WorkingWindows m_windows;
    QPixmap m_lamps[5];
    QToolBar *m_toolBar = nullptr;
    QMenu *m_quick = nullptr;
    QToolBox *m_outBar = nullptr;
    QWidget *m_displayArea = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panels[6] = {};
    NoticePanelView *m_noticePanel = nullptr;
    LedgerListDialog *m_ledgerList = nullptr;
    QFrame *m_commLink = nullptr;
    QLabel *m_imageLink = nullptr;
    QLabel *m_imageSend = nullptr;
    QLabel *m_imageRecv = nullptr;
    TfrmUmsgShow *m_msgShow = nullptr;
    TfrmUabout *m_about = nullptr;
    int m_linkPicture = 2;
    bool m_sendBusy = false;
    bool m_receiveBusy = false;
    int m_operator = -1; // the operator the display was last shown for
    QTimer m_clock;
    QTimer m_indicatorHold;
};
