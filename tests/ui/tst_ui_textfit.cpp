// Every window and dialog of the program, and every page of the navigation bar, opened
// offscreen at its start size on the target screen (1366 × 768): each text of a label,
// button, check box, radio button, tool button, group-box title, tab, header section,
// navigation title and status panel gets the width it needs at the platform's default
// font, and no window is larger than the screen. One row per window or page; a window or
// page that is added gets a row here (how: the top of tests/support/TextFit.h).

#include "NavigationDriver.h"
#include "ScriptedPrompter.h"
#include "TextFit.h"
#include "app/AppCore.h"
#include "billing/CallRecordIntake.h"
#include "core/NoticeBoard.h"
#include "billing/charges/ChargeManager.h"
#include "billing/charges/TFormCallEdit.h"
#include "billing/charges/TFormEditPaid.h"
#include "billing/charges/TFormEditPrint.h"
#include "link/TfrmUcomConfig.h"
#include "link/TfrmUmsgShow.h"
#include "monitor/TfrmUWakeRecord.h"
#include "rooms/RoomBillDialog.h"
#include "rooms/RoomCheckInDialog.h"
#include "rooms/RoomDesk.h"
#include "rooms/RoomHistoryDialog.h"
#include "rooms/RoomTables.h"
#include "core/Database.h"
#include "operators/LoginFlow.h"
#include "operators/Operators.h"
#include "operators/RightsEditor.h"
#include "operators/TFormEditReg.h"
#include "operators/TFrmUEditRight.h"
#include "params/TFormEditCre.h"
#include "params/TfrmUMirapara.h"
#include "params/accounts/TFormRoam.h"
#include "params/accounts/TfrmUAccParaEditSetBatch.h"
#include "params/extensions/CallLimitEditor.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/GroupCallEditor.h"
#include "params/extensions/TFormEditAttr.h"
#include "params/extensions/TfrmUExtParaEditSetBatch.h"
#include "params/extensions/TfrmUSelectACaller.h"
#include "params/extensions/TfrmUextCall.h"
#include "params/extensions/TfrmUgroupCaller.h"
#include "params/extensions/TfrmUlimitCall.h"
#include "params/routing/TfrmUTrkGruParaEditSetBatch.h"
#include "params/trunks/TfrmUTrkParaEditSetBatch.h"
#include "ui/Navigation.h"
#include "params/batch/LedgerListDialog.h"
#include "ui/NoticeListDialog.h"
#include "ui/NoticePanelView.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUabout.h"
#include "ui/TfrmUflash.h"
#include "ui/TfrmUmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QFontInfo>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int RawRecordsPage = 12; // the parameter page that "话单记录" opens

// The program as it starts: a fresh program folder, the loading sequence, the outer window
// shown at its start size with the combined monitor view, the super user logged in (every
// page opens).
struct Rig
{
    Rig()
    {
        AppOptions options;
        options.home = dir.path();
        core = std::make_unique<AppCore>(options);
        loaded = core->initMain() == StartupFailure::None;
        if (!loaded)
            return;
        OperatorSession::instance().setCurrent(0);
        main = std::make_unique<TfrmUmain>(*core);
        main->show();
        loaded = QTest::qWaitForWindowExposed(main.get());
    }
    ~Rig()
    {
        owned.clear();
        editors.clear();
        main.reset();
    }

    // Keeps a window made for the row until the row ends.
    template <typename W>
    W *keep(W *window)
    {
        owned.emplace_back(window);
        return window;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmUmain> main;
    std::vector<std::unique_ptr<QObject>> editors;
    std::vector<std::unique_ptr<QWidget>> owned;
    bool loaded = false;
};

// Opens a window or page; returns the window to measure (shown), nullptr when it could
// not be opened.
using Opener = std::function<QWidget *(Rig &)>;

struct Row
{
    QString name;
    Opener open;
};

QWidget *shown(QWidget *w)
{
    w->show();
    return w;
}

// A window or dialog made with the main window as its parent, shown at its start size.
template <typename W>
Opener opens()
{
    return [](Rig &rig) -> QWidget * { return shown(rig.keep(new W(rig.main.get()))); };
}

// A navigation item, clicked as the operator does.
Opener navigationItem(const Navigation::Entry &entry)
{
    return [entry](Rig &rig) -> QWidget * {
        if (!NavigationDriver::click(rig.main.get(), entry.list, entry.text))
            return nullptr;
        return rig.main.get();
    };
}

// A page of the parameter window that the navigation bar does not name, shown in the
// display area as the navigation shows the others (tabs hidden).
Opener parameterPage(int page)
{
    return [page](Rig &rig) -> QWidget * {
        TfrmUMirapara *parameters = rig.main->parameterWindow();
        if (!parameters->page(page))
            return nullptr;
        parameters->setTabsVisible(false);
        parameters->showPage(page);
        rig.main->mainForm()->setDisplayWidget(parameters);
        return rig.main.get();
    };
}

// Writes sent without a link, so that the ledger holds unconfirmed entries with long
// field names: a call-limit slot, a forwarding target and a deposit.
void sendUnconfirmedWrites(Rig &rig)
{
    if (rig.core->ledger().attentionCount() > 0)
        return;
    rig.core->link().sendCommand(QStringLiteral("22*14*03*0077*02"));
    rig.core->link().sendCommand(QStringLiteral("22*25*0077*80120000"));
    rig.core->link().sendCommand(QStringLiteral("22*46*0077*00123456"));
}

void postNotices(Rig &rig)
{
    NoticeBoard &board = rig.core->notices();
    board.post(QStringLiteral("store"), NoticeBoard::StoreRank, NoticeBoard::Level::Critical,
               CallRecordIntake::storeFailureWarning(), QStringLiteral("database or disk is full"));
    board.post(QStringLiteral("disk"), NoticeBoard::DiskRank, NoticeBoard::Level::Warning,
               QStringLiteral("磁盘空间不足"), QStringLiteral("/var/lib/kelvan: 120 MB free"));
    // Writes that no exchange answers (there is no link): the notice of unconfirmed writes.
    sendUnconfirmedWrites(rig);
}

// A batch window as its page's button opens it (mode 0), and again after the operator
// chose mode 2, which shows the selectors beside the fields.
template <typename Window, typename Family>
void addBatchRows(std::vector<Row> &t, const QString &name, Family family)
{
    for (int mode : {0, 2}) {
        t.push_back({QStringLiteral("%1 mode %2").arg(name).arg(mode), [family, mode](Rig &rig) -> QWidget * {
                         auto *w = rig.keep(new Window(family(rig), rig.main.get()));
                         w->showForStart();
                         w->setMode(mode);
                         return w;
                     }});
    }
}

const std::vector<Row> &rows()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        t.push_back({QStringLiteral("TfrmUmain at start"), [](Rig &rig) { return static_cast<QWidget *>(rig.main.get()); }});
        t.push_back({QStringLiteral("TfrmUmsgShow"), [](Rig &rig) -> QWidget * {
                         TfrmUmsgShow *w = rig.main->mainForm()->signallingMonitor();
                         w->openMonitor();
                         return w;
                     }});
        t.push_back({QStringLiteral("TfrmUcomConfig"), [](Rig &rig) -> QWidget * {
                         return shown(rig.keep(new TfrmUcomConfig(rig.core->linkSettings(), rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TfrmUabout"),
                     [](Rig &rig) -> QWidget * { return shown(rig.main->mainForm()->aboutBox()); }});
        t.push_back({QStringLiteral("TFormEditReg"), [](Rig &rig) -> QWidget * {
                         return shown(rig.keep(new TFormEditReg(LoginChoices(), 2, true, rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TFormEditAttr"), opens<TFormEditAttr>()});
        t.push_back({QStringLiteral("TfrmUlimitCall"), [](Rig &rig) -> QWidget * {
                         auto *editor = new CallLimitEditor(*rig.core->extensions().model(), 5, nullptr);
                         rig.editors.emplace_back(editor);
                         return shown(rig.keep(new TfrmUlimitCall(*editor, rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TfrmUextCall"), opens<TfrmUextCall>()});
        t.push_back({QStringLiteral("TfrmUgroupCaller"), [](Rig &rig) -> QWidget * {
                         auto *editor = new GroupCallEditor(
                             1, [] { return QStringLiteral("0005FFFFFFFFFFFF"); }, *rig.core->extensions().model(),
                             nullptr);
                         rig.editors.emplace_back(editor);
                         return shown(rig.keep(new TfrmUgroupCaller(*editor, rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TFormEditCre"), opens<TFormEditCre>()});
        addBatchRows<TfrmUExtParaEditSetBatch>(t, QStringLiteral("TfrmUExtParaEditSetBatch"), [](Rig &rig) { return &rig.core->extensions(); });
        t.push_back({QStringLiteral("TFormRoam"), opens<TFormRoam>()});
        t.push_back({QStringLiteral("TFormEditPaid"), [](Rig &rig) -> QWidget * {
                         return shown(rig.keep(new TFormEditPaid(ChargeManager::mayDelete(), rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TFormEditPrint"), [](Rig &rig) -> QWidget * {
                         return shown(rig.keep(new TFormEditPrint(TFormEditPrint::PrintChoices{}, rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TFrmUEditRight"), [](Rig &rig) -> QWidget * {
                         auto *editor = new RightsEditor(false);
                         rig.editors.emplace_back(editor);
                         editor->show();
                         const auto form = editor->prepareAdd();
                         if (!form)
                             return nullptr;
                         return shown(rig.keep(new TFrmUEditRight(*editor, *form, rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TFormCallEdit"), [](Rig &rig) -> QWidget * {
                         return shown(rig.keep(new TFormCallEdit(rig.core->charges().presets(), rig.main.get())));
                     }});
        t.push_back({QStringLiteral("TfrmUflash"), [](Rig &rig) -> QWidget * { return shown(rig.keep(new TfrmUflash)); }});
        addBatchRows<TfrmUTrkParaEditSetBatch>(t, QStringLiteral("TfrmUTrkParaEditSetBatch"), [](Rig &rig) { return &rig.core->trunks(); });
        addBatchRows<TfrmUAccParaEditSetBatch>(t, QStringLiteral("TfrmUAccParaEditSetBatch"), [](Rig &rig) { return &rig.core->accounts(); });
        addBatchRows<TfrmUTrkGruParaEditSetBatch>(t, QStringLiteral("TfrmUTrkGruParaEditSetBatch"), [](Rig &rig) { return &rig.core->routing(); });
        t.push_back({QStringLiteral("TfrmUWakeRecord"), [](Rig &rig) -> QWidget * {
                         TfrmUWakeRecord *w = rig.main->wakeRecordWindow();
                         w->showAtTopLeft();
                         return w;
                     }});
        t.push_back({QStringLiteral("TfrmUSelectACaller"), opens<TfrmUSelectACaller>()});

        // The notice area of the status bar with the most urgent notice and one more behind
        // it, and the list a click on it opens.
        t.push_back({QStringLiteral("notice area"), [](Rig &rig) -> QWidget * {
                         postNotices(rig);
                         return rig.main.get();
                     }});
        t.push_back({QStringLiteral("NoticeListDialog"), [](Rig &rig) -> QWidget * {
                         postNotices(rig);
                         auto *panel = rig.main->findChild<NoticePanelView *>(QStringLiteral("PanelNotice"));
                         if (!panel)
                             return nullptr;
                         panel->openList();
                         return panel->listDialog();
                     }});

        // The list of writes the exchange has not confirmed, filled.
        t.push_back({QStringLiteral("LedgerListDialog"), [](Rig &rig) -> QWidget * {
                         sendUnconfirmedWrites(rig);
                         rig.main->mainForm()->openLedgerList();
                         return rig.main->mainForm()->ledgerList();
                     }});

        // Windows of the added features: the windows and dialogs that their pages open
        // (their pages are navigation items, below). One line each, for instance
        //   t.push_back({QStringLiteral("TfrmBackupRestore"), opens<TfrmBackupRestore>()});
        t.push_back({QStringLiteral("TFormEditPaid with its figures"), [](Rig &rig) -> QWidget * {
                         auto *d = rig.keep(new TFormEditPaid(ChargeManager::mayDelete(), rig.main.get()));
                         d->setCounts(123456, QStringLiteral("98765.43"), 234567, QStringLiteral("187654.32"));
                         return shown(d);
                     }});
        t.push_back({QStringLiteral("RoomCheckInDialog"), [](Rig &rig) -> QWidget * {
                         RoomDesk &desk = rig.core->rooms();
                         if (desk.rooms().isEmpty())
                             return nullptr;
                         return shown(rig.keep(new RoomCheckInDialog(desk, desk.rooms().first(), rig.main.get())));
                     }});
        t.push_back({QStringLiteral("RoomBillDialog at check-out"), [](Rig &rig) -> QWidget * {
                         RoomDesk &desk = rig.core->rooms();
                         if (desk.rooms().isEmpty())
                             return nullptr;
                         // A stay stored as check-in stores it, then the desk reads it.
                         RoomStay stay;
                         stay.guest = QStringLiteral("欧阳长名字客人");
                         stay.checkIn = QStringLiteral("2026-12-13 08:00:00");
                         stay.parts = {StayPart{desk.rooms().first(), stay.checkIn, QString(), QString()}};
                         if (!RoomTables::insertStay(Db::switchDb(), stay)
                             || !RoomTables::setRoom(Db::switchDb(), stay.room(), RoomTables::Occupied, stay.id)
                             || !desk.load())
                             return nullptr;
                         auto checkOut = desk.beginCheckOut(stay.room());
                         if (!checkOut)
                             return nullptr;
                         RoomCheckOut *kept = checkOut.release();
                         auto *d = rig.keep(new RoomBillDialog(*kept, rig.main.get()));
                         kept->setParent(d);
                         return shown(d);
                     }});
        t.push_back({QStringLiteral("RoomHistoryDialog"), [](Rig &rig) -> QWidget * {
                         return shown(rig.keep(new RoomHistoryDialog(rig.core->rooms(), rig.main.get())));
                     }});

        // Every item of the navigation bar (the link settings item opens TfrmUcomConfig,
        // a row above); the call-charge window, the operators window and the pages of the
        // parameter window and of the live monitor are reached this way.
        for (const Navigation::Entry &entry : Navigation::items()) {
            if (entry.opens == Navigation::Opens::LinkSettings)
                continue;
            QString group;
            for (const Navigation::Group &g : Navigation::groups()) {
                if (g.list == entry.list)
                    group = g.title;
            }
            t.push_back({QStringLiteral("navigation %1/%2").arg(group, entry.text), navigationItem(entry)});
        }
        // The parameter window's pages that no navigation item opens.
        QSet<int> opened;
        for (const Navigation::Entry &entry : Navigation::items()) {
            using O = Navigation::Opens;
            if (entry.opens == O::ExtPage || entry.opens == O::AccPage || entry.opens == O::TrkPage
                || entry.opens == O::ParaPage || entry.opens == O::FeePage || entry.opens == O::DestPage)
                opened.insert(entry.page);
            if (entry.opens == O::Charges && entry.page == 1)
                opened.insert(RawRecordsPage);
        }
        for (int page = 0; page < TfrmUMirapara::PageCount; ++page) {
            if (opened.contains(page))
                continue;
            t.push_back({QStringLiteral("TfrmUMirapara page %1 %2").arg(page).arg(TfrmUMirapara::pageTitle(page)),
                         parameterPage(page)});
        }
        return t;
    }();
    return table;
}

// A widget of each kind the checker measures, in a window of its own: with less room than
// its text needs (fits false) or with enough (fits true).
struct Probe
{
    QString kind; // what the checker calls it
    std::function<QWidget *(bool fits)> make;
};

const std::vector<Probe> &probes()
{
    static const QString Long = QStringLiteral("用设置的数据替换交换机参数");
    static const std::vector<Probe> table = [] {
        std::vector<Probe> t;
        const auto inWindow = [](QWidget *w, int width) {
            auto *window = new QWidget;
            w->setParent(window);
            w->setGeometry(0, 0, width, 40);
            window->resize(width + 10, 50);
            return window;
        };
        t.push_back({QStringLiteral("label"),
                     [=](bool fits) { return inWindow(new QLabel(Long), fits ? 400 : 100); }});
        t.push_back({QStringLiteral("label"), [=](bool fits) {
                         // A status panel: framed, its text indented from the frame.
                         auto *panel = new QLabel(QStringLiteral("2026-12-13 09:50:00"));
                         panel->setFrameShape(QFrame::Panel);
                         panel->setFrameShadow(QFrame::Sunken);
                         return inWindow(panel, fits ? panel->sizeHint().width() : 116);
                     }});
        t.push_back({QStringLiteral("label"), [=](bool fits) {
                         return inWindow(new QLabel(fits ? QStringLiteral("系统监控") : QStringLiteral("系…")), 400);
                     }});
        t.push_back({QStringLiteral("button"),
                     [=](bool fits) { return inWindow(new QPushButton(Long), fits ? 400 : 120); }});
        t.push_back({QStringLiteral("check box"),
                     [=](bool fits) { return inWindow(new QCheckBox(Long), fits ? 400 : 120); }});
        t.push_back({QStringLiteral("radio button"),
                     [=](bool fits) { return inWindow(new QRadioButton(Long), fits ? 400 : 120); }});
        t.push_back({QStringLiteral("group box"), [=](bool fits) {
                         return inWindow(new QGroupBox(QStringLiteral("范围设置（分机物理地址0~119）")), fits ? 400 : 120);
                     }});
        t.push_back({QStringLiteral("tab"), [=](bool fits) {
                         auto *tabs = new QTabWidget;
                         tabs->addTab(new QWidget, Long);
                         tabs->addTab(new QWidget, QStringLiteral("原始话单无效话单"));
                         return inWindow(tabs, fits ? 500 : 200);
                     }});
        t.push_back({QStringLiteral("header"), [=](bool fits) {
                         // A stacked title counts by its widest line.
                         auto *model = new QStandardItemModel(2, 2);
                         model->setHorizontalHeaderLabels({QStringLiteral("记录时间"), QStringLiteral("等\n级")});
                         auto *grid = new QTableView;
                         grid->setModel(model);
                         model->setParent(grid);
                         grid->setColumnWidth(0, fits ? 100 : 40);
                         grid->setColumnWidth(1, fits ? 40 : 10);
                         return inWindow(grid, 300);
                     }});
        t.push_back({QStringLiteral("header"), [=](bool fits) {
                         // A grid that stretches its last column to its edge shows it whole.
                         auto *model = new QStandardItemModel(2, 3);
                         model->setHorizontalHeaderLabels({QStringLiteral("状态"), QStringLiteral("分机号码"), QStringLiteral("叫醒时间")});
                         auto *grid = new QTableView;
                         grid->setModel(model);
                         model->setParent(grid);
                         grid->horizontalHeader()->setStretchLastSection(true);
                         for (int c = 0; c < 3; ++c)
                             grid->setColumnWidth(c, 100);
                         return inWindow(grid, fits ? 400 : 250);
                     }});
        t.push_back({QStringLiteral("navigation title"), [=](bool fits) {
                         auto *box = new QToolBox;
                         box->addItem(new QWidget, QStringLiteral("系统监控"));
                         box->addItem(new QWidget, QStringLiteral("主机参数"));
                         return inWindow(box, fits ? 200 : 75);
                     }});
        t.push_back({QStringLiteral("navigation item"), [=](bool fits) {
                         auto *list = new QListWidget;
                         list->setViewMode(QListView::IconMode);
                         list->setGridSize(QSize(fits ? 100 : 30, 58));
                         list->addItem(QStringLiteral("综合监控"));
                         return inWindow(list, 200);
                     }});
        t.push_back({QStringLiteral("tool button"), [=](bool fits) {
                         auto *bar = new QToolBar;
                         QAction *print = bar->addAction(QStringLiteral("打印..."));
                         if (fits)
                             print->setIconText(print->text());
                         return inWindow(bar, 300);
                     }});
        t.push_back({QStringLiteral("label"), [=](bool fits) {
                         // Cut by a parent narrower than the label.
                         auto *parent = new QWidget;
                         auto *label = new QLabel(Long, parent);
                         label->setGeometry(0, 0, 400, 30);
                         return inWindow(parent, fits ? 400 : 100);
                     }});
        return t;
    }();
    return table;
}

} // namespace

class TestUiTextFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void checkerMeasures_data();
    void checkerMeasures();
    void oversizedWindows();
    void textsFit_data();
    void textsFit();
};

void TestUiTextFit::initTestCase()
{
    // The windows are measured on the screen they are made for ...
    QCOMPARE(QGuiApplication::primaryScreen()->size(), TextFit::TargetScreen);
    // ... with the fonts the desktop draws them with: the platform's default font, and for
    // Chinese characters the CJK font the platform's font matching falls back to (the same
    // on the desktop's platform), never a stand-in without the characters.
    const QFont font = QApplication::font();
    const QString sample = QStringLiteral("系统监控用设置的数据替换交换机参数");
    const QStringList families = TextFit::familiesOf(sample, font);
    QCOMPARE(TextFit::missingCharacters(sample, font), QString());
    qInfo().noquote() << "default font" << font.toString() << "resolves to" << QFontInfo(font).family()
                      << "; Chinese text in" << families.join(QStringLiteral(", "));
}

void TestUiTextFit::checkerMeasures_data()
{
    QTest::addColumn<int>("probe");
    QTest::addColumn<bool>("fits");
    for (size_t i = 0; i < probes().size(); ++i) {
        for (bool fits : {false, true}) {
            QTest::addRow("%s %d %s", qPrintable(probes().at(i).kind), int(i), fits ? "with room" : "without room")
                << int(i) << fits;
        }
    }
}

// The checker finds each kind of text that lacks room, and only those.
void TestUiTextFit::checkerMeasures()
{
    QFETCH(int, probe);
    QFETCH(bool, fits);
    const Probe &p = probes().at(size_t(probe));
    std::unique_ptr<QWidget> window(p.make(fits));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<TextFit::Misfit> found = TextFit::misfits(window.get());
    const QStringList lines = TextFit::describe(found);
    if (fits) {
        QVERIFY2(found.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    } else {
        QVERIFY(!found.isEmpty());
        for (const TextFit::Misfit &m : found)
            QVERIFY2(m.kind == p.kind, qPrintable(m.toString()));
    }
}

void TestUiTextFit::oversizedWindows()
{
    QWidget window;
    window.resize(1000, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(TextFit::oversize(&window), QString());
    window.resize(1400, 700);
    QTRY_COMPARE(window.width(), 1400);
    QVERIFY(!TextFit::oversize(&window).isEmpty());
    window.resize(1000, 800);
    QTRY_COMPARE(window.height(), 800);
    QVERIFY(!TextFit::oversize(&window).isEmpty());
}

void TestUiTextFit::textsFit_data()
{
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < rows().size(); ++i)
        QTest::newRow(rows().at(i).name.toUtf8().constData()) << int(i);
}

void TestUiTextFit::textsFit()
{
    QFETCH(int, row);
    Rig rig;
    QVERIFY(rig.loaded);
    QWidget *window = rows().at(size_t(row)).open(rig);
    QVERIFY2(window, "the window did not open");
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();

    const QStringList problems = TextFit::problems(window);
    for (const QString &line : problems)
        qWarning().noquote() << line;
    QVERIFY2(problems.isEmpty(), "the window is too large or texts do not fit, listed above");
}

int main(int argc, char **argv)
{
    TextFit::useTargetScreen();
    QApplication app(argc, argv);
    TestUiTextFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_textfit.moc"
