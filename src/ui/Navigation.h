#pragma once

#include <QList>
#include <QString>

// What the main window's navigation bar and toolbar offer, as data: every entry with its
// right, what it opens, with which page, what it hides first and what the status bar's
// Panel3 shows afterwards. The window builds its lists and buttons from these tables and
// runs the one routine TfrmUOroMain::choose for each entry, so the rules live here and
// the tests read them without a window.
namespace Navigation {

// The opening operation an entry runs (the page is its argument).
enum class Opens {
    Monitor,      // OpenMonitor(page): monitor page with the rolling list below
    MonitorFull,  // OpenMonitorFull(page): monitor page page + 1 filling the display
    ExtPage,      // OpenExtPage(page)
    AccPage,      // OpenAccPage(page)
    TrkPage,      // OpenTrkPage(page)
    ParaPage,     // OpenParaPage(page)
    FeePage,      // OpenFeePage(page)
    DestPage,     // OpenDestPage(page)
    Charges,      // OpenCharges(page): 0 the call-charge window, 1 parameter page 12
    LinkSettings, // the link settings window, modal, on page `page`
    RightsPage,   // OpenRightsPage(page): 0 rights, 1 operation log
    BackupPage,   // OpenBackupPage(): backups, archive, the data's disk
    WebPage,      // OpenWebPage(): the web view's settings and API keys
    CentralPage,  // OpenCentralPage(): the central store's settings and state
    Login,        // the login dialog
    WakeRecords,  // the wake-up record window
    Rooms,        // the room board "客房管理"
    QuickSettings, // the drop-down menu of the quick settings
    About,        // the about box, modal
    Exit,         // closes the outer window (with its exit question)
};

// What is hidden before the entry opens its window.
enum class Hides {
    Nothing,
    ParameterWindow, // the monitor entries
    PageTabs,        // the parameter window's page tabs: only the opened page shows
    OperatorTabs,    // the operators window's page tabs
};

struct Entry
{
    QString list;   // the list's object name; for toolbar buttons the button's
    QString text;   // the caption
    int tag = 0;    // the item's number in its list (toolbar buttons: their place)
    int right = 0;  // the gate's right; 0: no right asked
    Opens opens = Opens::Monitor;
    int page = 0;
    Hides hides = Hides::Nothing;
    QString status; // Panel3 afterwards; empty: Panel3 unchanged
    QString hint;   // the toolbar button's tool tip
};

struct Group
{
    QString list;  // the list's object name
    QString title; // the group's caption in the navigation bar
};

// The six groups of the navigation bar, top to bottom.
const QList<Group> &groups();
// The items of the navigation bar, group by group in the order they are listed.
const QList<Entry> &items();
// The items of one list, in their order.
QList<Entry> itemsOf(const QString &list);
// The item with that tag in that list; nullptr when there is none.
const Entry *find(const QString &list, int tag);

// The toolbar buttons, left to right (the link indicators sit between ButtonFlash and
// ToolButton2).
const QList<Entry> &toolbar();
const Entry *findButton(const QString &objectName);

// The quick settings of ButtonFlash's drop-down menu pom_flash: object name and caption.
struct QuickSetting
{
    QString name;
    QString text;
};
const QList<QuickSetting> &quickSettings();

} // namespace Navigation
