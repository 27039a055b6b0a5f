// The call-charge window and its dialogs, offscreen: controls found by their names, the
// opening state, F3, the lists written back, the paid boxes, the grids and the dialogs.

#include "ChargeFixture.h"
#include "OutputCases.h"
#include "ScriptedPrompter.h"

#include "billing/charges/ChargeManager.h"
#include "billing/charges/ChargeTexts.h"
#include "billing/charges/TFormCallEdit.h"
#include "billing/charges/TFormEditPaid.h"
#include "billing/charges/TFormEditPrint.h"
#include "billing/charges/TfrmUMiraBillResult.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

// Each slot gets a new window over a new manager, shown and made active so that key clicks reach
// it.
class TestChargesWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensOnToday();
    void f3QueriesAndWritesTheListsBack();
    void paidBoxesKeepOneTicked();
    void dayButtonsAndClear();
    void noClassQueriesNothing();
    void gridsFollowTheQuery();
    void sortingAllowed();
    void settlementDialogOffersDeleteWithBothRights();
    void presetDialog();
    void printDialogKeepsItsChoices();
    void exportTargets_data();
    void exportTargets();
    void badNumberListQueriesNothing();
    void tenThousandEntries();

private:
    // Finds a control by its object name. On a miss it warns with the name and returns null, so
    // the warning shows which lookup failed.
    template <class T> T *child(const char *name) const
    {
        T *w = m_window->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    bool waitForQuery();

    ChargeFixture m_fixture;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ChargeManager> m_manager;
    std::unique_ptr<TfrmUMiraBillResult> m_window;
};

void TestChargesWindow::init()
{
    QVERIFY(m_fixture.open());
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_manager = std::make_unique<ChargeManager>();
    m_manager->setPaths(m_fixture.paths());
    QVERIFY(m_fixture.startWriter());
    m_manager->setBillWriter(m_fixture.writer());
    // The window holds the manager by reference, so cleanup destroys the window before the
    // manager.
    m_window = std::make_unique<TfrmUMiraBillResult>(*m_manager);
    m_window->resize(1100, 700);
    m_window->show();
    m_window->activateWindow();
    // The window must be active before a key click such as F3 can reach a focused control.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestChargesWindow::cleanup()
{
    m_window.reset();
    m_manager.reset();
    m_prompter.reset();
    m_fixture.close();
}

bool TestChargesWindow::waitForQuery()
{
    // The spy starts listening at this call, after the action that started the query. It catches
    // the finish only if the signal arrives later through the event loop, within 10 s.
    QSignalSpy done(m_manager.get(), &ChargeManager::queryFinished);
    return done.wait(10000);
}

void TestChargesWindow::opensOnToday()
{
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    // openWindow sets the opening state and starts the first query.
    m_window->openWindow();
    QVERIFY(waitForQuery());
    const QDate today = QDate::currentDate();
    // The opening period runs from today 00:00 to tomorrow 00:00, shown to the minute.
    QCOMPARE(child<QDateTimeEdit>("dtpStart")->dateTime(), QDateTime(today, QTime(0, 0)));
    QCOMPARE(child<QDateTimeEdit>("dtpEnd")->dateTime(), QDateTime(today.addDays(1), QTime(0, 0)));
    QCOMPARE(child<QDateTimeEdit>("dtpStart")->displayFormat(), QStringLiteral("yyyy-MM-dd  hh:mm"));
    auto *classes = child<QListWidget>("CheckListCls");
    // All ten classes start ticked; the item at index 2 carries the name checked here.
    QCOMPARE(classes->count(), 10);
    QCOMPARE(classes->item(2)->text(), QStringLiteral("长途手机"));
    for (int i = 0; i < classes->count(); ++i)
        QCOMPARE(classes->item(i)->checkState(), Qt::Checked);
    // Of the three boxes, only the unpaid box starts ticked.
    QVERIFY(child<QCheckBox>("CheckUnpaid")->isChecked());
    QVERIFY(!child<QCheckBox>("CheckPaid")->isChecked());
    QVERIFY(!child<QCheckBox>("CheckAccounts")->isChecked());
    QCOMPARE(child<QTabWidget>("PageResults")->currentIndex(), 0);
    QCOMPARE(child<QTableView>("GridRecords")->model()->rowCount(), 1);
    // The records grid has 11 columns, and the last one has the header checked here.
    QCOMPARE(child<QTableView>("GridRecords")->model()->columnCount(), 11);
    QCOMPARE(child<QTableView>("GridRecords")->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("备注"));
    // The status text starts with the period in brackets: both ends as yyyy/MM/dd with their
    // times.
    const QString period = QStringLiteral("(%1 00:00——%2 00:00)")
                               .arg(today.toString(QStringLiteral("yyyy/MM/dd")), today.addDays(1).toString(QStringLiteral("yyyy/MM/dd")));
    QVERIFY2(child<QLabel>("StatusField")->text().startsWith(period), qPrintable(child<QLabel>("StatusField")->text()));
}

void TestChargesWindow::f3QueriesAndWritesTheListsBack()
{
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    ChargeFixture::insertCaller(QStringLiteral("8002"));
    m_window->openWindow();
    QVERIFY(waitForQuery());
    auto *callers = child<QPlainTextEdit>("MemoCaller");
    // The spaces and trailing newline let the test check that F3 trims the lines and writes the
    // cleaned list back into the editor.
    callers->setPlainText(QStringLiteral("   8002  \n"));
    QSignalSpy done(m_manager.get(), &ChargeManager::queryFinished);
    callers->setFocus();
    // F3 goes to the focused caller editor, as a user would press it.
    QTest::keyClick(callers, Qt::Key_F3);
    QVERIFY(done.wait(10000));
    QCOMPARE(callers->toPlainText(), QStringLiteral("8002\n"));
    QCOMPARE(child<QTableView>("GridRecords")->model()->rowCount(), 1);
    // Column 1 of the records grid holds the caller.
    QCOMPARE(child<QTableView>("GridRecords")->model()->index(0, 1).data().toString(), QStringLiteral("8002"));
}

void TestChargesWindow::paidBoxesKeepOneTicked()
{
    auto *unpaid = child<QCheckBox>("CheckUnpaid");
    auto *paid = child<QCheckBox>("CheckPaid");
    unpaid->setChecked(true);
    paid->setChecked(false);
    // Unticking the only ticked box ticks the other, so at least one box stays ticked.
    unpaid->click();
    QVERIFY(!unpaid->isChecked());
    QVERIFY(paid->isChecked());
    // Unticking paid while unpaid is off turns unpaid back on.
    paid->click();
    QVERIFY(unpaid->isChecked());
    QVERIFY(!paid->isChecked());
    paid->click();
    // Ticking the second box keeps both ticked, and the filter then asks for paid and unpaid
    // records.
    QVERIFY(unpaid->isChecked() && paid->isChecked());
    QCOMPARE(m_window->filter().paid, true);
    QCOMPARE(m_window->filter().unpaid, true);
}

void TestChargesWindow::dayButtonsAndClear()
{
    auto *start = child<QDateTimeEdit>("dtpStart");
    auto *end = child<QDateTimeEdit>("dtpEnd");
    start->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    end->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(17, 45)));
    // The day buttons move both ends by one day and keep the times; going back here crosses the
    // end of February in a leap year.
    child<QPushButton>("ButtonDayBack")->click();
    QCOMPARE(start->dateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30)));
    QCOMPARE(end->dateTime(), QDateTime(QDate(2024, 3, 1), QTime(17, 45)));
    child<QPushButton>("ButtonDayForward")->click();
    child<QPushButton>("ButtonDayForward")->click();
    // Two steps forward from the shifted dates land one day after the original start.
    QCOMPARE(start->dateTime(), QDateTime(QDate(2024, 3, 2), QTime(8, 30)));

    // "清除" empties the list of the tab shown only.
    child<QPlainTextEdit>("MemoCaller")->setPlainText(QStringLiteral("8001"));
    child<QPlainTextEdit>("MemoRecver")->setPlainText(QStringLiteral("010*"));
    // Tab 1 holds the callee list, so that list is the one cleared.
    child<QTabWidget>("PageLists")->setCurrentIndex(1);
    child<QPushButton>("ButtonClear")->click();
    QCOMPARE(child<QPlainTextEdit>("MemoRecver")->toPlainText(), QString());
    QCOMPARE(child<QPlainTextEdit>("MemoCaller")->toPlainText(), QStringLiteral("8001"));
}

void TestChargesWindow::noClassQueriesNothing()
{
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    m_window->openWindow();
    QVERIFY(waitForQuery());
    QCOMPARE(m_manager->records()->rowCount(), 1);
    auto *classes = child<QListWidget>("CheckListCls");
    for (int i = 0; i < classes->count(); ++i)
        classes->item(i)->setCheckState(Qt::Unchecked);
    // With no class ticked, queryRefresh returns false and empties the grid instead of keeping the
    // previous results.
    QVERIFY(!m_window->queryRefresh());
    QCOMPARE(m_prompter->lastText(), QStringLiteral("找不到符合条件的话单"));
    QCOMPARE(m_manager->records()->rowCount(), 0);
}

void TestChargesWindow::gridsFollowTheQuery()
{
    // 8001 gets a class-1 record and a class-5 record; 8002 gets one class-5 record.
    for (const auto &[caller, cls] : QList<std::pair<const char *, int>>{{"8001", 1}, {"8001", 5}, {"8002", 5}}) {
        ChargeFixture::Row r;
        r.caller = QLatin1String(caller);
        r.cls = cls;
        ChargeFixture::insert(r);
    }
    m_window->openWindow();
    QVERIFY(waitForQuery());
    auto *perCaller = child<QTableView>("GridCaller");
    auto *perClass = child<QTableView>("GridCls");
    auto *perCallerClass = child<QTableView>("GridCallerCls");
    QCOMPARE(perCaller->model()->rowCount(), 2);
    QCOMPARE(perCaller->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("话单条数"));
    QCOMPARE(perClass->model()->rowCount(), 2);
    // Row 1 of the per-class grid is the class-5 name, after class 1.
    QCOMPARE(perClass->model()->index(1, 0).data().toString(), QStringLiteral("市话"));
    // The first caller is chosen: its two classes.
    QTRY_COMPARE(perCallerClass->model()->rowCount(), 2);
    perCaller->selectRow(1);
    // Selecting 8002 leaves only its one class in the grid, with count 1.
    QTRY_COMPARE(perCallerClass->model()->rowCount(), 1);
    QCOMPARE(perCallerClass->model()->index(0, 0).data().toString(), QStringLiteral("市话"));
    QCOMPARE(perCallerClass->model()->index(0, 1).data().toString(), QStringLiteral("1"));

    // A double click on the ID toggles the paid mark; on another column it does nothing.
    QSignalSpy settled(m_manager.get(), &ChargeManager::recordsSettled);
    // The click on column 1 is ignored and only column 0, the ID, toggles the mark, so exactly one
    // recordsSettled is expected.
    m_window->recordDoubleClicked(0, 1);
    m_window->recordDoubleClicked(0, 0);
    QTRY_COMPARE(settled.size(), 1);
    // The paid ID text begins with ~.
    QVERIFY(child<QTableView>("GridRecords")->model()->index(0, 0).data().toString().startsWith(QLatin1Char('~')));
}

void TestChargesWindow::sortingAllowed()
{
    for (const char *caller : {"8003", "8001", "8002"})
        ChargeFixture::insertCaller(QLatin1String(caller));
    m_window->openWindow();
    QVERIFY(waitForQuery());
    auto *records = child<QTableView>("GridRecords");
    // Without sorting the grid keeps ID order, so 8003, the first record inserted, comes first.
    QCOMPARE(records->model()->index(0, 1).data().toString(), QStringLiteral("8003"));
    child<QAction>("actionSortAllowed")->setChecked(true);
    QVERIFY(records->isSortingEnabled());
    records->sortByColumn(1, Qt::AscendingOrder);
    QTRY_COMPARE(records->model()->index(0, 1).data().toString(), QStringLiteral("8001"));
    records->sortByColumn(1, Qt::DescendingOrder);
    QTRY_COMPARE(records->model()->index(0, 1).data().toString(), QStringLiteral("8003"));
    QCOMPARE(records->model()->index(2, 1).data().toString(), QStringLiteral("8001"));
    // Off again: back to the order of the IDs.
    child<QAction>("actionSortAllowed")->setChecked(false);
    // The grid is back in ID order: 8003, 8001, 8002.
    QTRY_COMPARE(records->model()->index(1, 1).data().toString(), QStringLiteral("8001"));
    QCOMPARE(records->model()->index(0, 1).data().toString(), QStringLiteral("8003"));
}

void TestChargesWindow::settlementDialogOffersDeleteWithBothRights()
{
    ChargeFixture::loginWith({46, 86});
    // The constructor argument decides whether the delete button is enabled.
    TFormEditPaid keepOnly(ChargeManager::mayDelete());
    QVERIFY(!keepOnly.deleteButton()->isEnabled());
    QCOMPARE(keepOnly.windowTitle(), QStringLiteral("话单结算"));
    ChargeFixture::loginWith({46, 86, 91});
    TFormEditPaid both(ChargeManager::mayDelete());
    QVERIFY(both.deleteButton()->isEnabled());
    both.show();
    both.keepButton()->click();
    // Clicking keep records Keep as the dialog's choice.
    QCOMPARE(both.choice(), std::optional<ChargeWrites::SettleMode>(ChargeWrites::SettleMode::Keep));

    // Without right 86 the window refuses before the dialog.
    ChargeFixture::loginWith({46});
    m_window->settle();
    QCOMPARE(m_prompter->lastText(), OperatorTexts::noRight());
}

void TestChargesWindow::presetDialog()
{
    const ChargePresets presets = m_manager->presets();
    QVERIFY(presets.save(QStringLiteral("一楼"), {QStringLiteral("8001-8020")}));
    QVERIFY(presets.save(QStringLiteral("二楼"), {QStringLiteral("8101-8120"), QStringLiteral("8200")}));
    QVERIFY(presets.save(QStringLiteral("三楼"), {QStringLiteral("83*")}));

    TFormCallEdit dialog(presets);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("预存管理"));
    // The test does not assume the order of the three presets and reads their names from the list
    // items.
    QCOMPARE(dialog.list()->count(), 3);
    // Opening shows the first one, editable.
    QCOMPARE(dialog.list()->selectedItems().size(), 1);
    const QString first = dialog.list()->item(0)->text();
    QCOMPARE(dialog.text()->toPlainText(), presets.load(first).join(QLatin1Char('\n')));
    QVERIFY(!dialog.text()->isReadOnly());
    // Saving is enabled only after the text has been edited.
    QVERIFY(!dialog.saveButton()->isEnabled());

    // Two selected: nothing shown, read-only.
    dialog.list()->item(1)->setSelected(true);
    QCOMPARE(dialog.text()->toPlainText(), QString());
    QVERIFY(dialog.text()->isReadOnly());

    // One again, edited and saved.
    dialog.list()->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    const QString third = dialog.list()->item(2)->text();
    dialog.text()->setPlainText(QStringLiteral("9001"));
    QVERIFY(dialog.saveButton()->isEnabled());
    dialog.saveButton()->click();
    QCOMPARE(presets.load(third), QStringList{QStringLiteral("9001")});

    // Deleting asks; cancelled keeps, confirmed deletes every selected preset.
    dialog.list()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    dialog.list()->item(1)->setSelected(true);
    m_prompter->answer(false);
    // Cancelling the question keeps all three presets.
    dialog.deleteButton()->click();
    QCOMPARE(m_prompter->lastText(), QStringLiteral("是否要删除当前选择的项?"));
    QCOMPARE(presets.names().size(), 3);
    m_prompter->answer(true);
    // Confirming deletes both selected presets. The third is left, and the dialog then shows it.
    dialog.deleteButton()->click();
    QCOMPARE(presets.names(), QStringList{third});
    QCOMPARE(dialog.list()->count(), 1);
    QCOMPARE(dialog.text()->toPlainText(), QStringLiteral("9001"));

    // Unsaved changes on closing: asked, saved on OK.
    dialog.text()->setPlainText(QStringLiteral("9002"));
    m_prompter->answer(true);
    // Closing with an unsaved edit asks first, and answering yes saves 9002.
    dialog.reject();
    QCOMPARE(m_prompter->lastText(), QStringLiteral("数据已经改变，是否保存？"));
    QCOMPARE(presets.load(third), QStringList{QStringLiteral("9002")});

    // In the window: a double click loads the preset into the list of the tab shown and
    // makes its name the department.
    child<QTabWidget>("PageLists")->setCurrentIndex(0);
    TFormCallEdit chooser(presets, m_window.get());
    connect(&chooser, &TFormCallEdit::presetChosen, m_window.get(), [this](const QString &name, const QStringList &lines) {
        m_window->shownList()->setPlainText(lines.join(QLatin1Char('\n')));
        m_manager->setDepartment(name);
    });
    // Only one preset is left, so row 0 is the third. Choosing it fills the caller list on tab 0
    // and sets the department.
    chooser.choose(0);
    QCOMPARE(child<QPlainTextEdit>("MemoCaller")->toPlainText(), QStringLiteral("9002"));
    QCOMPARE(m_manager->department(), third);
}

void TestChargesWindow::printDialogKeepsItsChoices()
{
    TFormEditPrint::PrintChoices c;
    c.statistics = true;
    c.byClass = true;
    c.output = TFormEditPrint::Output::Pdf;
    c.department = QStringLiteral("客房部");
    // The dialog starts from the given choices and hands them back from choices().
    TFormEditPrint dialog(c);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印"));
    QVERIFY(dialog.statisticsRadio()->isChecked());
    QCOMPARE(dialog.departmentEdit()->text(), QStringLiteral("客房部"));
    const TFormEditPrint::PrintChoices back = dialog.choices();
    QCOMPARE(back.byClass, true);
    QCOMPARE(back.output, TFormEditPrint::Output::Pdf);
    // Statistics by class map to the caller-class report.
    QCOMPARE(TFormEditPrint::reportKind(back), ReportKind::CallerClass);
    dialog.detailRadio()->setChecked(true);
    dialog.findChild<QRadioButton *>(QStringLiteral("RadioFull"))->setChecked(true);
    QCOMPARE(TFormEditPrint::reportKind(dialog.choices()), ReportKind::DetailFull);
    // The class option is disabled once the detail form is chosen.
    QVERIFY(!dialog.findChild<QRadioButton *>(QStringLiteral("RadioClasses"))->isEnabled());
}

void TestChargesWindow::exportTargets_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<QString>("target");
    // The data table stores outputs as int because a QTest column needs a registered type; the
    // test casts them back.
    const QList<QPair<TFormEditPrint::Output, QString>> outputs{{TFormEditPrint::Output::Text, QStringLiteral("text")},
                                                                {TFormEditPrint::Output::Csv, QStringLiteral("CSV")},
                                                                {TFormEditPrint::Output::Pdf, QStringLiteral("PDF")}};
    for (const auto &[output, label] : outputs) {
        // One row is added for each output and each target case.
        for (const QString &target : OutputCases::names())
            QTest::newRow(qPrintable(label + QStringLiteral(" to ") + target)) << int(output) << target;
    }
}

void TestChargesWindow::exportTargets()
{
    // "打印..." with a file output, the file name typed into the save dialog.
    QFETCH(int, output);
    QFETCH(QString, target);
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    m_window->openWindow();
    QVERIFY(waitForQuery());
    OutputCases::Target t(target, m_fixture.paths());
    // A target that cannot be set up here is skipped with the reason its case gives.
    if (!t.skipReason().isEmpty())
        QSKIP(qPrintable(t.skipReason()));
    int asked = 0;
    // This stands in for the save dialog, and the counter checks that the path is asked for
    // exactly once.
    m_window->setSavePathAsker([&](TFormEditPrint::Output) {
        ++asked;
        return t.path();
    });
    TFormEditPrint::PrintChoices choices;
    choices.output = TFormEditPrint::Output(output);
    QSignalSpy finished(m_manager.get(), &ChargeManager::exportFinished);
    m_window->runPrint(choices);
    QCOMPARE(asked, 1);
    QVERIFY(finished.wait(20000));
    // The expected first bytes are %PDF for PDF, the UTF-8 byte order mark for CSV, and for text
    // the first record's ID 00001 followed by a tab.
    const QByteArray begins = output == int(TFormEditPrint::Output::Pdf)   ? QByteArray("%PDF")
                              : output == int(TFormEditPrint::Output::Csv) ? QByteArray("\xEF\xBB\xBF")
                                                                           : QByteArray("00001\t");
    QVERIFY2(t.check(m_prompter->texts().join(QLatin1Char('\n')), begins), qPrintable(t.failure()));
    // A target the case expects to refuse the write finishes with false and a message that starts
    // with the write-failure text.
    QCOMPARE(finished.first().at(0).toBool(), !t.refusedExpected());
    if (t.refusedExpected())
        QVERIFY(m_prompter->lastText().startsWith(QStringLiteral("导出失败：不能写入")));
}

void TestChargesWindow::badNumberListQueriesNothing()
{
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    m_window->openWindow();
    QVERIFY(waitForQuery());
    QCOMPARE(child<QTableView>("GridRecords")->model()->rowCount(), 1);
    // A range with two dashes is malformed.
    child<QPlainTextEdit>("MemoCaller")->setPlainText(QStringLiteral("8001-8005-8010"));
    m_prompter->clear();
    QVERIFY(!m_window->queryRefresh());
    // Exactly one message is shown: the number-input error.
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("号码输入错误")});
    // The grid is emptied and no query is left running.
    QCOMPARE(child<QTableView>("GridRecords")->model()->rowCount(), 0);
    QVERIFY(!m_manager->isBusy());
}

void TestChargesWindow::tenThousandEntries()
{
    // 10,000 numbers pasted into the caller list, one per line: the four queries run.
    for (const QString &caller : {QStringLiteral("8001"), QStringLiteral("8002"), QStringLiteral("8007"),
                                  QStringLiteral("80071")})
        ChargeFixture::insertCaller(caller);
    m_window->openWindow();
    QVERIFY(waitForQuery());
    QStringList lines;
    // The list is 9998 six-digit numbers from 100000 to 109997, then a range and 8001: 10,000
    // lines.
    for (int i = 0; i < 9998; ++i)
        lines.append(QString::number(100000 + i));
    lines << QStringLiteral("8005-8010") << QStringLiteral("8001");
    child<QPlainTextEdit>("MemoCaller")->setPlainText(lines.join(QLatin1Char('\n')));
    m_prompter->clear();
    QVERIFY(m_window->queryRefresh());
    QVERIFY(waitForQuery());
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('\n'))));
    QAbstractItemModel *records = child<QTableView>("GridRecords")->model();
    // 8001 matches its own line and 8007 falls inside 8005-8010. 8002 matches nothing and 80071 is
    // outside the range, which leaves two rows in ID order.
    QCOMPARE(records->rowCount(), 2);
    QCOMPARE(records->index(0, 1).data().toString(), QStringLiteral("8001"));
    QCOMPARE(records->index(1, 1).data().toString(), QStringLiteral("8007"));
    QCOMPARE(m_manager->perCaller()->rowCount(), 2);
    // Every record has the same default class, so the per-class grid has one row.
    QCOMPARE(m_manager->perClass()->rowCount(), 1);
}

QTEST_MAIN(TestChargesWindow)
#include "tst_charges_window.moc"
