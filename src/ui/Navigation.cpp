/*
 * Holds the navigation bar's groups and items, the toolbar buttons and the quick settings as
 * function-local static tables, each built once on the first call. Each entry carries its list,
 * caption, tag, gating right, opening operation, page, what to hide and its Panel3 text. The
 * window finds items by list name plus tag and buttons by object name. Because the tables are
 * static, the pointers that find() and findButton() return stay valid for the program's life.
 */
#include "ui/Navigation.h"

namespace Navigation {

namespace {

// Turns a null-terminated UTF-16 literal (the u"" captions) into a QString.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Page numbers of the parameter window.
constexpr int ExtensionPage = 0;
constexpr int AccountPage = 1;
constexpr int TrunkPage = 2;
constexpr int SystemPage = 3;
constexpr int PrefixPage = 4;
constexpr int GradesPage = 5;
constexpr int NightPage = 6;
constexpr int PeriodsPage = 7;
constexpr int VirtualRoutesPage = 8;
constexpr int TariffsPage = 10;
constexpr int DestinationsPage = 11;

// Monitor pages: the combined view, and the static view (page 3) that OpenMonitorFull(2)
// shows filling the display.
constexpr int CombinedMonitor = 0;
constexpr int FullMonitor = 2;

// Builds one navigation-bar item. The caller fixes the tag, and it must be unique within its list,
// because find() returns the first entry matching both list and tag.
Entry item(const char *list, const char16_t *text, int tag, int right, Opens opens, int page, Hides hides)
{
    Entry e;
    e.list = QString::fromLatin1(list);
    e.text = s(text);
    e.tag = tag;
    e.right = right;
    e.opens = opens;
    e.page = page;
    e.hides = hides;
    // Every item names itself in Panel3, except the modal settings window.
    if (opens != Opens::LinkSettings)
        e.status = e.text;
    return e;
}

Entry button(const char *name, const char16_t *text, const char16_t *hint, int right, Opens opens, int page,
             Hides hides, const char16_t *status)
{
    // The counter is shared by every button() call and never reset. button() is only called from
    // toolbar()'s one-time initializer, so the ten buttons get tags 0 to 9 in the order listed.
    static int place = 0;
    Entry e;
    e.list = QString::fromLatin1(name);
    e.text = s(text);
    e.hint = s(hint);
    e.tag = place++;
    e.right = right;
    e.opens = opens;
    e.page = page;
    e.hides = hides;
    // A null status leaves Panel3 unchanged when the button is chosen, as for 系统登录 and 退出.
    e.status = status ? s(status) : QString();
    return e;
}

} // namespace

const QList<Group> &groups()
{
    // The order here is the order of the tool-box pages, and index 0 is the page opened at start.
    static const QList<Group> table{
        {QStringLiteral("fclblist_Miramon"), s(u"系统监控")},
        {QStringLiteral("fclblist_Mirapara"), s(u"主机参数")},
        {QStringLiteral("fclblist_Feediscount"), s(u"费率参数")},
        {QStringLiteral("fclblist_resulcount"), s(u"话费管理")},
        {QStringLiteral("fclblist_compara"), s(u"通信设置")},
        {QStringLiteral("Tlist_xtgl"), s(u"系统管理")},
    };
    return table;
}

const QList<Entry> &items()
{
    using H = Hides;
    using O = Opens;
    // Tags are stored in each list item's Qt::UserRole and looked up with find(), so they need not
    // follow table order; 综合参数 is listed first but carries tag 3. One right can gate several
    // items, as 46 does for both charge entries.
    static const QList<Entry> table{
        item("fclblist_Miramon", u"综合监控", 0, 9, O::Monitor, CombinedMonitor, H::ParameterWindow),
        item("fclblist_Miramon", u"动态监控", 1, 11, O::MonitorFull, FullMonitor, H::ParameterWindow),
        item("fclblist_Miramon", u"客房管理", 2, 12, O::Rooms, 0, H::Nothing),

        item("fclblist_Mirapara", u"综合参数", 3, 21, O::ParaPage, SystemPage, H::PageTabs),
        item("fclblist_Mirapara", u"分机参数", 0, 22, O::ExtPage, ExtensionPage, H::PageTabs),
        item("fclblist_Mirapara", u"帐号参数", 1, 23, O::AccPage, AccountPage, H::PageTabs),
        item("fclblist_Mirapara", u"中继参数", 2, 24, O::TrkPage, TrunkPage, H::PageTabs),
        item("fclblist_Mirapara", u"字头参数", 4, 25, O::ParaPage, PrefixPage, H::PageTabs),
        item("fclblist_Mirapara", u"夜服时段", 6, 27, O::ParaPage, NightPage, H::PageTabs),
        item("fclblist_Mirapara", u"折价时段", 7, 28, O::ParaPage, PeriodsPage, H::PageTabs),
        // Two pages that no other entry reaches: the deposit grades (changing one asks for
        // right 66 itself) and the virtual routes (the routing right).
        item("fclblist_Mirapara", u"押金策略", 5, 28, O::ParaPage, GradesPage, H::PageTabs),
        item("fclblist_Mirapara", u"虚拟路由", 8, 26, O::ParaPage, VirtualRoutesPage, H::PageTabs),

        item("fclblist_Feediscount", u"主机费率", 0, 36, O::FeePage, TariffsPage, H::PageTabs),
        item("fclblist_Feediscount", u"话单字头", 1, 37, O::DestPage, DestinationsPage, H::PageTabs),

        item("fclblist_resulcount", u"话费管理", 0, 46, O::Charges, 0, H::Nothing),
        item("fclblist_resulcount", u"话单记录", 1, 46, O::Charges, 1, H::PageTabs),

        item("fclblist_compara", u"通信参数", 0, 51, O::LinkSettings, 0, H::Nothing),

        item("Tlist_xtgl", u"权限设置", 0, 57, O::RightsPage, 0, H::OperatorTabs),
        item("Tlist_xtgl", u"操作记录", 1, 58, O::RightsPage, 1, H::OperatorTabs),
        // Backups and the archive of call records: right 92 (under 90 系统设置).
        item("Tlist_xtgl", u"数据备份", 2, 92, O::BackupPage, 0, H::Nothing),
        // The web view's settings and API keys: right 94 (under 90 系统设置).
        item("Tlist_xtgl", u"网页访问", 4, 94, O::WebPage, 0, H::Nothing),
        // The group's central store: right 93 (under 90 系统设置).
        item("Tlist_xtgl", u"集中存储", 3, 93, O::CentralPage, 0, H::Nothing),
    };
    return table;
}

// Copies the matching entries in table order; an unknown list name gives an empty list.
QList<Entry> itemsOf(const QString &list)
{
    QList<Entry> out;
    for (const Entry &e : items()) {
        if (e.list == list)
            out.append(e);
    }
    return out;
}

// Linear scan over the static table; gives nullptr for an unknown list or for a tag that list
// lacks.
const Entry *find(const QString &list, int tag)
{
    for (const Entry &e : items()) {
        if (e.list == list && e.tag == tag)
            return &e;
    }
    return nullptr;
}

const QList<Entry> &toolbar()
{
    using H = Hides;
    using O = Opens;
    // Buttons with right 0 open for anyone. The others repeat the right and page of their matching
    // navigation item, so both paths gate alike: ButtonMon and 综合监控 both ask right 9, and
    // ButtonRooms and 客房管理 both ask right 12.
    static const QList<Entry> table{
        button("ButtonKey", u"系统登录", u"操作登录", 0, O::Login, 0, H::Nothing, nullptr),
        button("ButtonMon", u"综合监控", u"话务监控", 9, O::Monitor, CombinedMonitor, H::ParameterWindow, u"综合监控"),
        button("ButtonTalkMon", u"通话监控", u"通话监控", 11, O::MonitorFull, FullMonitor, H::ParameterWindow,
               u"静态监控"),
        button("ButtonPara", u"分机参数", u"分机参数", 22, O::ExtPage, ExtensionPage, H::PageTabs, u"分机参数"),
        button("ButtonFee", u"话费管理", u"话费管理", 46, O::Charges, 0, H::Nothing, u"话费管理"),
        button("ButtonRooms", u"客房", u"客房管理", 12, O::Rooms, 0, H::Nothing, u"客房管理"),
        button("ButtonWake", u"叫醒记录", u"叫醒记录", 0, O::WakeRecords, 0, H::Nothing, nullptr),
        button("ButtonFlash", u"快速设置", u"快速设定", 0, O::QuickSettings, 0, H::Nothing, nullptr),
        button("ToolButton2", u"关于", u"", 0, O::About, 0, H::Nothing, nullptr),
        button("ButtonClose", u"退出", u"退出系统", 0, O::Exit, 0, H::Nothing, nullptr),
    };
    return table;
}

// Matches the button's object name, which is stored in the list field; gives nullptr for a name
// not in the toolbar.
const Entry *findButton(const QString &objectName)
{
    for (const Entry &e : toolbar()) {
        if (e.list == objectName)
            return &e;
    }
    return nullptr;
}

const QList<QuickSetting> &quickSettings()
{
    // The names become the QAction object names, and TfrmUOroMain::quickSetting dispatches on
    // them.
    static const QList<QuickSetting> table{
        {QStringLiteral("N1231"), s(u"分机等级")},
        {QStringLiteral("N321311"), s(u"叫醒服务")},
    };
    return table;
}

} // namespace Navigation
