// The "数据备份" page in the main window: entered through 系统管理 with right 92, its
// settings written to Kelvan.ini, a folder inside Data/ refused, a backup on request shown
// in the status bar's notice area; and "含归档记录" in the call-charge window.

#include "StoreRig.h"

#include "BillFiller.h"
#include "NavigationDriver.h"
#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "billing/charges/TfrmUMiraBillResult.h"
#include "core/Database.h"
#include "core/NoticeBoard.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "store/BackupPage.h"
#include "store/StoreService.h"
#include "store/StoreTexts.h"
#include "ui/NoticePanelView.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace StoreRig;

namespace {

// Operator column that every test logs in with; loginWith rewrites only this column, so repeated
// calls within one test reuse the same operator.
constexpr int TestSlot = 3;

// Makes slot TestSlot the current operator holding exactly the given rights: it first zeroes the
// column for every row keyed above RowDefaultLogin, then sets name, in-use and each listed right,
// and only then switches the session. A second call with an empty list therefore strips the rights
// from the operator who is already logged in. A failing QVERIFY returns only from this helper, not
// from the calling test.
void loginWith(const QList<int> &rights)
{
    QSqlQuery q(Db::switchDb());
    // Without this reset, a right granted by an earlier call would survive a later call that omits
    // it.
    QVERIFY(q.exec(QStringLiteral("UPDATE UserRight SET %1 = '0' WHERE UserKey > %2")
                       .arg(OperatorTable::column(TestSlot))
                       .arg(OperatorTable::RowDefaultLogin)));
    QVERIFY(OperatorTable::setValue(OperatorTable::RowName, TestSlot, QStringLiteral("值班员")));
    QVERIFY(OperatorTable::setValue(OperatorTable::RowInUse, TestSlot, QStringLiteral("1")));
    for (int right : rights)
        QVERIFY(OperatorTable::setValue(right, TestSlot, QStringLiteral("1")));
    // Called last, so the session sees the rows as they were just written.
    OperatorSession::instance().setCurrent(TestSlot);
}

// Looks a child up by objectName; yields null when no child carries that name.
template <class T>
T *control(QWidget *page, const char *name)
{
    return page->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// Every test gets a fresh temporary home, core, prompter and shown main window from init, all torn
// down in cleanup.
class TestStorePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void enteredWithRight92AndSaved();
    void backupNowShownInStatusBar();
    void withoutRightNothingChanges();
    void textsFit();
    void chargeWindowOffersArchive();
    void archiveThenCompactOffered();

private:
    BackupPage *openPage();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TfrmUmain> m_window;
};

void TestStorePage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppOptions options;
    options.home = m_dir->path();
    m_core = std::make_unique<AppCore>(options);
    // The enum is cast to int on both sides so that QCOMPARE can print the values on a mismatch.
    QCOMPARE(int(m_core->initMain()), int(StartupFailure::None));
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_window = std::make_unique<TfrmUmain>(*m_core);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The true answer is queued before close because closing the main window asks a question. The
// window goes before the core it references, and the directory is removed last, once nothing holds
// its files open.
void TestStorePage::cleanup()
{
    m_prompter->answer(true); // the exit question
    m_window->close();
    m_window.reset();
    m_core.reset();
    m_prompter.reset();
    m_dir.reset();
}

// Null either when the navigation click under Tlist_xtgl fails or when the shown widget is not a
// BackupPage.
BackupPage *TestStorePage::openPage()
{
    if (!NavigationDriver::click(m_window.get(), QStringLiteral("Tlist_xtgl"), StoreTexts::pageTitle()))
        return nullptr;
    return qobject_cast<BackupPage *>(m_window->mainForm()->displayWidget());
}

void TestStorePage::enteredWithRight92AndSaved()
{
    loginWith({StoreRights::Backup});
    BackupPage *page = openPage();
    QVERIFY(page);
    QCOMPARE(m_window->mainForm()->panel(3)->text(), StoreTexts::pageTitle());
    auto *folder = control<QLineEdit>(page, "EditBackupFolder");
    QVERIFY(folder);
    // The defaults: <program folder>/backup, every 6 hours, 14 copies, no archive.
    QCOMPARE(folder->text(), m_dir->path() + QStringLiteral("/backup"));
    QCOMPARE(control<QSpinBox>(page, "SpinInterval")->value(), 6);
    QCOMPARE(control<QSpinBox>(page, "SpinKeep")->value(), 14);
    QVERIFY(!control<QCheckBox>(page, "CheckArchiveOld")->isChecked());
    // The month count has its own default of 24 even while archiving is unchecked.
    QCOMPARE(control<QSpinBox>(page, "SpinArchiveMonths")->value(), 24);

    // A folder inside Data/ is refused; nothing is written.
    folder->setText(m_core->paths().dataDir() + QStringLiteral("/copies"));
    // Refused save: exactly one prompt naming the data folder, and no Backup section in the
    // settings.
    QTest::mouseClick(control<QPushButton>(page, "ButtonSave"), Qt::LeftButton);
    QCOMPARE(m_prompter->texts(), QStringList{StoreTexts::backupFolderInData(m_core->paths().dataDir())});
    QVERIFY(!m_core->settings().hasSection(QStringLiteral("Backup")));

    // Cleared so that the next comparison sees only the message from the second save.
    m_prompter->clear();
    const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere");
    folder->setText(elsewhere);
    control<QSpinBox>(page, "SpinInterval")->setValue(3);
    control<QSpinBox>(page, "SpinKeep")->setValue(5);
    control<QCheckBox>(page, "CheckArchiveOld")->setChecked(true);
    control<QSpinBox>(page, "SpinArchiveMonths")->setValue(30);
    QTest::mouseClick(control<QPushButton>(page, "ButtonSave"), Qt::LeftButton);
    QCOMPARE(m_prompter->texts(), QStringList{StoreTexts::settingsSaved()});
    // Read back from a fresh KelvanSettings on the ini path, which proves the values reached the
    // file. The next two checks show that the running store picked them up as well.
    const BackupSettings saved = BackupSettings::read(KelvanSettings(m_core->paths().kelvanIni()), m_core->paths());
    QCOMPARE(saved.folder, elsewhere);
    QCOMPARE(saved.intervalHours, 3);
    QCOMPARE(saved.keep, 5);
    QCOMPARE(saved.archiveMonths, 30);
    QCOMPARE(m_core->store().settings().folder, elsewhere);
    QCOMPARE(m_core->store().backups().settings().intervalHours, 3);
}

void TestStorePage::backupNowShownInStatusBar()
{
    loginWith({StoreRights::Backup});
    BackupPage *page = openPage();
    QVERIFY(page);
    auto *last = control<QLabel>(page, "LabelLastBackup");
    QCOMPARE(last->text(), StoreTexts::noBackupYet());
    QTest::mouseClick(control<QPushButton>(page, "ButtonBackupNow"), Qt::LeftButton);
    // The backup runs asynchronously; lastSuccess becoming valid is the completion signal, polled
    // for up to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(m_core->store().backups().lastSuccess().isValid(), 30000);
    const QString text = StoreTexts::lastBackup(m_core->store().backups().lastSuccess());
    QCOMPARE(last->text(), text);
    QVERIFY(control<QLabel>(page, "LabelResult")->text().startsWith(QStringLiteral("备份完成：")));
    // The status bar: the notice area, no panel of its own.
    NoticePanelView *notice = m_window->mainForm()->noticePanel();
    // Polled, because the notice can appear after the page label has updated.
    QTRY_COMPARE(notice->text(), text);
    QVERIFY(notice->isVisible());
    // A successful backup reports itself without any dialog.
    QCOMPARE(m_prompter->texts(), QStringList());
}

void TestStorePage::withoutRightNothingChanges()
{
    loginWith({StoreRights::Backup});
    BackupPage *page = openPage();
    QVERIFY(page);
    // Rights are checked when a button is clicked, not when the page is opened, so the already
    // shown page must refuse.
    loginWith({}); // another operator, without 92, finds the page shown
    m_prompter->clear();
    control<QSpinBox>(page, "SpinKeep")->setValue(3);
    QTest::mouseClick(control<QPushButton>(page, "ButtonSave"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(page, "ButtonBackupNow"), Qt::LeftButton);
    // One identical message per click, from Save and then from Backup Now.
    QCOMPARE(m_prompter->texts(), (QStringList{QStringLiteral("没有本功能的操作权限"), QStringLiteral("没有本功能的操作权限")}));
    QVERIFY(!m_core->settings().hasSection(QStringLiteral("Backup")));
    QVERIFY(!m_core->store().backups().isRunning());
    QVERIFY(!m_core->store().backups().lastOutcome().when.isValid());
    // And the entry refuses it.
    m_prompter->clear();
    // Passes either when the entry yields no page or when the message was shown; the next line
    // then requires exactly one message in both cases.
    QVERIFY(!openPage() || m_prompter->texts() == QStringList{QStringLiteral("没有本功能的操作权限")});
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
}

void TestStorePage::textsFit()
{
    loginWith({StoreRights::Backup});
    BackupPage *page = openPage();
    QVERIFY(page);
    // The main window at its size: every caption shows whole.
    for (QWidget *w : page->findChildren<QWidget *>()) {
        // Hidden widgets have no meaningful geometry, so they are skipped.
        if (!w->isVisible())
            continue;
        // Word-wrapping labels are exempt, since they can grow in height instead of width.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().isEmpty())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
}

void TestStorePage::chargeWindowOffersArchive()
{
    // The charge window is a child of the main window and needs no login.
    auto *charges = m_window->findChild<TfrmUMiraBillResult *>();
    QVERIFY(charges);
    auto *archive = charges->findChild<QCheckBox *>(QStringLiteral("CheckArchive"));
    QVERIFY(archive);
    QCOMPARE(archive->text(), QStringLiteral("含归档记录"));
    QVERIFY(!archive->isChecked());
    QVERIFY(!charges->filter().withArchive);
    archive->setChecked(true);
    // The filter follows the checkbox immediately, with no apply step.
    QVERIFY(charges->filter().withArchive);
}

void TestStorePage::archiveThenCompactOffered()
{
    // Settled records of 2020, older than the suggested 24 months, and a few unsettled ones.
    const QString bill = m_core->paths().billDb();
    QString error;
    QVERIFY2(BillFiller::fill(bill, {QDateTime(QDate(2020, 1, 1), QTime()), QDateTime(QDate(2021, 1, 1), QTime()), 12000, 90},
                              &error),
             qPrintable(error));
    // Counted before archiving; afterwards Bill must hold exactly this many rows, meaning every
    // settled row was moved and no unsettled one was.
    const qint64 unsettled = scalar(bill, QStringLiteral("SELECT count(*) FROM Bill WHERE Paid <> 1"));
    QVERIFY(unsettled > 0);
    loginWith({StoreRights::Backup});
    BackupPage *page = openPage();
    QVERIFY(page);
    auto *compact = control<QPushButton>(page, "ButtonVacuum");
    QVERIFY(!compact->isEnabled()); // nothing to give back yet

    QTest::mouseClick(control<QPushButton>(page, "ButtonArchiveNow"), Qt::LeftButton);
    // The compact button becoming enabled marks the end of archiving, polled for up to 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(compact->isEnabled(), 60000);
    const qint64 freeable = m_core->store().archiver().freeableBytes();
    QVERIFY(freeable > 2 * 1024 * 1024);
    // Rounds to the nearest MiB by adding half a MiB before integer division: 2,621,440 bytes
    // gives 3,145,728 / 1,048,576 = 3, while 2,500,000 bytes gives 3,024,288 / 1,048,576, which
    // truncates to 2.
    const auto megabytes = [](qint64 bytes) { return (bytes + 512 * 1024) / (1024 * 1024); }; // the nearest
    const qint64 mb = megabytes(freeable);
    // The page and the notice area say what a compaction would give back.
    QCOMPARE(control<QLabel>(page, "LabelFreeable")->text(), StoreTexts::freeable(mb));
    // Notices are looked up by key; here the key is "archive".
    const std::optional<NoticeBoard::Notice> done = m_core->notices().notice(QStringLiteral("archive"));
    QVERIFY(done);
    QCOMPARE(done->text, StoreTexts::archiveDone(m_core->store().archiver().lastRun().moved, mb));
    QCOMPARE(scalar(bill, QStringLiteral("SELECT count(*) FROM Bill")), unsettled);

    // Declined: nothing happens.
    const qint64 before = QFileInfo(bill).size();
    m_prompter->clear();
    // Queued before the click, because the question is asked during the click.
    m_prompter->answer(false);
    QTest::mouseClick(compact, Qt::LeftButton);
    QCOMPARE(m_prompter->texts(), QStringList{StoreTexts::vacuumAsk(mb)});
    QVERIFY(!m_core->store().archiver().isVacuuming());
    QCOMPARE(QFileInfo(bill).size(), before);

    // Accepted: Bill.db shrinks by what was offered, and says so.
    m_prompter->clear();
    m_prompter->answer(true);
    QTest::mouseClick(compact, Qt::LeftButton);
    // Two prompts are expected, the question and then the result, so the count reaching 2 means
    // compaction finished.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter->texts().size(), 2, 60000);
    const qint64 freed = before - QFileInfo(bill).size();
    // Only half of the estimate is required, which allows for the file not shrinking by exactly
    // the offered amount.
    QVERIFY(freed >= freeable / 2);
    QCOMPARE(m_prompter->texts().at(1), StoreTexts::vacuumDone(megabytes(freed)));
    QVERIFY(!compact->isEnabled());
    // After compaction the archive notice is withdrawn and the button is disabled again.
    QVERIFY(!m_core->notices().has(QStringLiteral("archive")));
}

// Generates main(); the moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestStorePage)
#include "tst_store_page.moc"
