/*
 * Runs the call-charge query window. The upper half gathers a condition: caller and called number
 * lists, a period, ticked classes, limits and paid marks. The lower half shows the manager's
 * record, per-caller, per-class and per-caller-and-class models in grids, plus a class chart. Each
 * action is handed to ChargeManager, whose signals this widget turns into enabled actions, a busy
 * cursor, status text and an export progress dialog. filter() reads the widgets into a
 * ChargeFilter for every query, and queryRefresh writes the lists back as the manager read them.
 * Print and settle open modal dialogs and pass their choices to the manager.
 */
#include "billing/charges/TfrmUMiraBillResult.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeManager.h"
#include "billing/charges/ChargeTexts.h"
#include "billing/charges/ClassChart.h"
#include "billing/charges/TFormCallEdit.h"
#include "billing/charges/TFormEditPaid.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"

#include <QAction>
#include <QPointer>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Exports of more rows than this show a progress bar.
constexpr qint64 ProgressFrom = 100000;

// The bar chart of the charges per class, drawn from the per-class grid's rows.
class ChartView : public QWidget
{
public:
    // Holds only a pointer to the per-class model and redraws from its rows.
    ChartView(ChargeStatsModel *model, QWidget *parent)
        : QWidget(parent), m_model(model)
    {
        setObjectName(QStringLiteral("ClassChart"));
        setMinimumHeight(120);
        // Repaints on every reset of the per-class model, that is, whenever new sums arrive;
        // qOverload picks the argument-less update.
        connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        // Leaves a 6-pixel margin on every side of the widget.
        drawClassChart(p, rect().adjusted(6, 6, -6, -6), m_model->rows());
    }

private:
    ChargeStatsModel *m_model;
};

// Builds a read-only grid that selects one whole row at a time, with rows one text line plus 6
// pixels high and no row numbers.
QTableView *grid(const QString &name, QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

} // namespace

TfrmUMiraBillResult::TfrmUMiraBillResult(ChargeManager &manager, QWidget *parent)
    : QWidget(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("TfrmUMiraBillResult"));
    setWindowTitle(ChargeTexts::windowTitle());

    auto *upper = new QWidget(this);
    buildUpper(upper);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarCharges"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets an object name, so it can be found by name as well as through its member.
    const auto action = [&](const QString &text, const QString &name) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        return a;
    };
    m_print = action(QStringLiteral("打印..."), QStringLiteral("actionPrint"));
    // A tool button drops an action's trailing "..." unless the action names its button text.
    m_print->setIconText(m_print->text());
    m_settle = action(QStringLiteral("结算话单"), QStringLiteral("actionSettle"));
    m_query = action(QStringLiteral("查询刷新[F3]"), QStringLiteral("actionQuery"));
    m_query->setShortcut(QKeySequence(Qt::Key_F3));
    m_query->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action is added to the window as well as the toolbar, with WidgetWithChildrenShortcut,
    // so F3 works while focus is anywhere inside this window.
    addAction(m_query);
    m_cancel = action(QStringLiteral("取消查询"), QStringLiteral("actionCancelQuery"));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Starts disabled; busyChanged enables it only while the manager is busy, and Escape follows
    // the same state.
    m_cancel->setEnabled(false);
    addAction(m_cancel);
    m_sortAllowed = action(QStringLiteral("排序允许"), QStringLiteral("actionSortAllowed"));
    m_sortAllowed->setCheckable(true);
    m_reclassify = action(QStringLiteral("重新分类"), QStringLiteral("actionReclassify"));
    m_undo = action(QStringLiteral("撤销上次结算"), QStringLiteral("actionUndoSettle"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusField"));
    m_status->setMinimumWidth(320);
    bar->addSeparator();
    bar->addWidget(m_status);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageResults"));
    buildLower(m_pages);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    auto *lower = new QWidget(split);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(bar);
    lowerLayout->addWidget(m_pages, 1);
    split->addWidget(lower);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    connect(m_query, &QAction::triggered, this, &TfrmUMiraBillResult::queryRefresh);
    // Cancel and undo go straight to the manager, with no slot in this window.
    connect(m_cancel, &QAction::triggered, &m_manager, &ChargeManager::cancelQuery);
    connect(m_settle, &QAction::triggered, this, &TfrmUMiraBillResult::settle);
    connect(m_print, &QAction::triggered, this, &TfrmUMiraBillResult::print);
    connect(m_reclassify, &QAction::triggered, this, &TfrmUMiraBillResult::reclassify);
    connect(m_undo, &QAction::triggered, &m_manager, &ChargeManager::undoLastSettlement);
    // Sorting is switched in the manager and on the record and per-caller grids; the per-class
    // grids never become sortable here.
    connect(m_sortAllowed, &QAction::toggled, this, [this](bool on) {
        m_manager.setSortingAllowed(on);
        m_records->setSortingEnabled(on);
        m_perCaller->setSortingEnabled(on);
    });

    connect(&m_manager, &ChargeManager::statusChanged, m_status, &QLabel::setText);
    connect(&m_manager, &ChargeManager::busyChanged, this, [this](bool busy) {
        m_cancel->setEnabled(busy);
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
    // While the manager writes, the three actions that write are disabled, so no second write
    // starts from this window; query and print stay available.
    connect(&m_manager, &ChargeManager::writingChanged, this, [this](bool writing) {
        m_settle->setEnabled(!writing);
        m_reclassify->setEnabled(!writing);
        m_undo->setEnabled(!writing);
    });
    connect(&m_manager, &ChargeManager::exportProgress, this, &TfrmUMiraBillResult::showExportProgress);
    // Every finish hides the progress dialog, which is kept for the next export. A successful
    // export appends its message to the manager's status text.
    connect(&m_manager, &ChargeManager::exportFinished, this, [this](bool ok, const QString &message) {
        if (m_progress)
            m_progress->hide();
        if (ok)
            m_status->setText(m_manager.statusText() + QStringLiteral("  ") + message);
    });
    connect(&m_manager, &ChargeManager::reclassifyProgress, this, [this](qint64 done, qint64 total) {
        // A total of 0 or less means the total is unknown, and only the count done is shown. For
        // example, "重新分类 120" is shown instead of "重新分类 120/500".
        m_status->setText(total > 0 ? QStringLiteral("重新分类 %1/%2").arg(done).arg(total)
                                    : QStringLiteral("重新分类 %1").arg(done));
    });
}

TfrmUMiraBillResult::~TfrmUMiraBillResult() = default;

void TfrmUMiraBillResult::buildUpper(QWidget *upper)
{
    // Number lists.
    m_lists = new QTabWidget(upper);
    // Both list tabs share the clear and preset buttons; shownList picks whichever tab is current.
    m_lists->setObjectName(QStringLiteral("PageLists"));
    m_callers = new QPlainTextEdit(m_lists);
    m_callers->setObjectName(QStringLiteral("MemoCaller"));
    m_called = new QPlainTextEdit(m_lists);
    m_called->setObjectName(QStringLiteral("MemoRecver"));
    m_lists->addTab(m_callers, QStringLiteral("主叫设定"));
    m_lists->addTab(m_called, QStringLiteral("被叫设定"));
    auto *clear = new QPushButton(QStringLiteral("清除"), upper);
    clear->setObjectName(QStringLiteral("ButtonClear"));
    m_presetButton = new QToolButton(upper);
    m_presetButton->setObjectName(QStringLiteral("ButtonPreset"));
    m_presetButton->setText(QStringLiteral("预存"));
    // InstantPopup makes a click open the menu at once; the button has no action of its own.
    m_presetButton->setPopupMode(QToolButton::InstantPopup);
    auto *presetMenu = new QMenu(m_presetButton);
    QAction *manage = presetMenu->addAction(QStringLiteral("预存管理"));
    manage->setObjectName(QStringLiteral("actionManagePresets"));
    QAction *save = presetMenu->addAction(QStringLiteral("预存当前"));
    save->setObjectName(QStringLiteral("actionSavePreset"));
    m_presetButton->setMenu(presetMenu);
    connect(clear, &QPushButton::clicked, this, &TfrmUMiraBillResult::clearList);
    connect(manage, &QAction::triggered, this, &TfrmUMiraBillResult::managePresets);
    connect(save, &QAction::triggered, this, &TfrmUMiraBillResult::savePreset);
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(clear);
    listButtons->addWidget(m_presetButton);
    listButtons->addStretch(1);

    // Period.
    auto *period = new QGroupBox(QStringLiteral("时段设定"), upper);
    period->setObjectName(QStringLiteral("GroupPeriod"));
    const auto picker = [period](const QString &name) {
        auto *p = new QDateTimeEdit(period);
        p->setObjectName(name);
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd  hh:mm"));
        p->setCalendarPopup(true);
        return p;
    };
    m_start = picker(QStringLiteral("dtpStart"));
    m_end = picker(QStringLiteral("dtpEnd"));
    m_limited = new QRadioButton(QStringLiteral("限定时段"), period);
    m_limited->setObjectName(QStringLiteral("RadioLimited"));
    m_unlimited = new QRadioButton(QStringLiteral("不限时段"), period);
    m_unlimited->setObjectName(QStringLiteral("RadioUnlimited"));
    // A new window queries a limited period until the other choice is picked.
    m_limited->setChecked(true);
    auto *back = new QPushButton(QStringLiteral("<"), period);
    back->setObjectName(QStringLiteral("ButtonDayBack"));
    auto *forward = new QPushButton(QStringLiteral(">"), period);
    forward->setObjectName(QStringLiteral("ButtonDayForward"));
    for (QPushButton *b : {back, forward})
        b->setMaximumWidth(32);
    // Moves both ends by the same number of days, so the span of the period is kept.
    connect(back, &QPushButton::clicked, this, [this] { shiftDays(-1); });
    connect(forward, &QPushButton::clicked, this, [this] { shiftDays(1); });
    auto *periodLayout = new QGridLayout(period);
    periodLayout->addWidget(new QLabel(QStringLiteral("起始"), period), 0, 0);
    periodLayout->addWidget(m_start, 0, 1);
    periodLayout->addWidget(new QLabel(QStringLiteral("截止"), period), 1, 0);
    periodLayout->addWidget(m_end, 1, 1);
    auto *choices = new QHBoxLayout;
    choices->addWidget(m_limited);
    choices->addWidget(m_unlimited);
    choices->addStretch(1);
    choices->addWidget(back);
    choices->addWidget(forward);
    periodLayout->addLayout(choices, 2, 0, 1, 2);

    // Classes, in two columns.
    m_classes = new QListWidget(upper);
    m_classes->setObjectName(QStringLiteral("CheckListCls"));
    m_classes->setFlow(QListView::TopToBottom);
    m_classes->setWrapping(true);
    m_classes->setResizeMode(QListView::Adjust);
    m_classes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_classes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One ticked item per class code from 0 to ChargeClassCount - 1. filter() reads them back by
    // row, so row i must stay class i.
    for (int code = 0; code < ChargeClassCount; ++code) {
        auto *item = new QListWidgetItem(chargeClassChoiceName(code), m_classes);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Two columns of five.
    int itemWidth = 0;
    for (int i = 0; i < m_classes->count(); ++i)
        itemWidth = qMax(itemWidth, m_classes->sizeHintForIndex(m_classes->model()->index(i, 0)).width());
    const int rowHeight = m_classes->sizeHintForRow(0);
    m_classes->setGridSize(QSize(itemWidth + 8, rowHeight));
    // The height is exactly five grid rows plus frame and slack, so the top-to-bottom flow wraps
    // after five items. The width is two cells, and with scroll bars off every class shows without
    // scrolling.
    m_classes->setFixedSize(2 * (itemWidth + 8) + 2 * m_classes->frameWidth() + 4,
                            5 * rowHeight + 2 * m_classes->frameWidth() + 4);

    // Limits and paid marks.
    auto *limits = new QWidget(upper);
    m_longer = new QCheckBox(QStringLiteral("时长大于"), limits);
    m_longer->setObjectName(QStringLiteral("CheckTimeLen"));
    m_seconds = new QSpinBox(limits);
    m_seconds->setObjectName(QStringLiteral("EditTimeLen"));
    // Seconds from 0 to 999999; the check box decides whether the limit applies.
    m_seconds->setRange(0, 999999);
    m_dearer = new QCheckBox(QStringLiteral("话费高于"), limits);
    m_dearer->setObjectName(QStringLiteral("CheckTotal"));
    m_amount = new QDoubleSpinBox(limits);
    m_amount->setObjectName(QStringLiteral("EditTotal"));
    // An amount in yuan with two decimals; filter() passes it as entered.
    m_amount->setRange(0, 999999.99);
    m_amount->setDecimals(2);
    m_unpaid = new QCheckBox(QStringLiteral("查未结算话单"), limits);
    m_unpaid->setObjectName(QStringLiteral("CheckUnpaid"));
    m_paid = new QCheckBox(QStringLiteral("查已结算话单"), limits);
    m_paid->setObjectName(QStringLiteral("CheckPaid"));
    m_accounts = new QCheckBox(QStringLiteral("仅查询帐号话单"), limits);
    m_accounts->setObjectName(QStringLiteral("CheckAccounts"));
    // The yearly archives of the period as well (settled records moved out of Bill.db).
    m_archive = new QCheckBox(ChargeTexts::withArchive(), limits);
    m_archive->setObjectName(QStringLiteral("CheckArchive"));
    // Unpaid only is the default pair of paid marks.
    m_unpaid->setChecked(true);
    // One of the two stays ticked: unticking one ticks the other.
    connect(m_unpaid, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_paid->setChecked(true);
    });
    connect(m_paid, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_unpaid->setChecked(true);
    });
    auto *limitsLayout = new QGridLayout(limits);
    limitsLayout->setContentsMargins(0, 0, 0, 0);
    limitsLayout->addWidget(m_longer, 0, 0);
    limitsLayout->addWidget(m_seconds, 0, 1);
    limitsLayout->addWidget(new QLabel(QStringLiteral("秒"), limits), 0, 2);
    limitsLayout->addWidget(m_dearer, 1, 0);
    limitsLayout->addWidget(m_amount, 1, 1);
    limitsLayout->addWidget(new QLabel(QStringLiteral("元"), limits), 1, 2);
    limitsLayout->addWidget(m_unpaid, 2, 0, 1, 3);
    limitsLayout->addWidget(m_paid, 3, 0, 1, 3);
    limitsLayout->addWidget(m_accounts, 4, 0, 1, 3);
    limitsLayout->addWidget(m_archive, 5, 0, 1, 3);

    auto *layout = new QHBoxLayout(upper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lists, 2);
    layout->addLayout(listButtons);
    layout->addWidget(period);
    layout->addWidget(m_classes);
    layout->addWidget(limits);
}

void TfrmUMiraBillResult::buildLower(QTabWidget *tabs)
{
    m_records = grid(QStringLiteral("GridRecords"), m_manager.records(), tabs);
    // The time column shows "yyyy/MM/dd hh:mm:ss" whole.
    m_records->horizontalHeader()->resizeSection(
        6, m_records->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 16);
    tabs->addTab(m_records, QStringLiteral("详细话单"));
    // The double-clicked cell's row and column go to recordDoubleClicked, which acts only on the
    // ID column.
    connect(m_records, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { recordDoubleClicked(index.row(), index.column()); });

    auto *stats = new QWidget(tabs);
    stats->setObjectName(QStringLiteral("PageStatistics"));
    m_perCaller = grid(QStringLiteral("GridCaller"), m_manager.perCaller(), stats);
    m_perClass = grid(QStringLiteral("GridCls"), m_manager.perClass(), stats);
    m_perCallerClass = grid(QStringLiteral("GridCallerCls"), m_manager.perCallerClass(), stats);
    // The chart reads the same model as the per-class grid, so both change together.
    m_chart = new ChartView(m_manager.perClass(), stats);
    for (QTableView *v : {m_perCaller, m_perClass, m_perCallerClass}) {
        QHeaderView *header = v->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Stretch);
        // Every column stretches: a last one that stretched on its own would keep its
        // default width beyond the others' share and push past the grid's edge.
        header->setStretchLastSection(false);
        // The columns share the grid's width down to what their titles need (the header's
        // own least width follows the widest glyph of the font, too wide for these grids).
        int least = 0;
        for (int c = 0; c < header->count(); ++c)
            least = qMax(least, header->sectionSizeHint(c));
        header->setMinimumSectionSize(least);
    }
    auto *right = new QVBoxLayout;
    right->addWidget(m_perClass, 1);
    right->addWidget(m_perCallerClass, 1);
    auto *layout = new QHBoxLayout(stats);
    // The caller grid, the two class grids and the chart share the width in equal thirds.
    layout->addWidget(m_perCaller, 3);
    layout->addLayout(right, 3);
    layout->addWidget(m_chart, 3);
    tabs->addTab(stats, QStringLiteral("话单统计"));

    // The per-caller-and-class grid follows the caller chosen; after new sums, the row of
    // the caller it shows.
    connect(m_perCaller->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // An invalid index (no current row) is ignored; value() yields a default row if
                // the index is past the end.
                if (current.isValid())
                    m_manager.selectCaller(m_manager.perCaller()->rows().value(current.row()).caller);
            });
    connect(m_manager.perCaller(), &QAbstractItemModel::modelReset, this, [this] {
        const QList<ChargeJobs::StatRow> &rows = m_manager.perCaller()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            // When the caller chosen is no longer among the new sums, no row is selected.
            if (rows.at(i).caller == m_manager.selectedCaller()) {
                // Blocking the selection model keeps selectRow from emitting currentRowChanged,
                // which would select the same caller in the manager again.
                QSignalBlocker block(m_perCaller->selectionModel());
                m_perCaller->selectRow(i);
                break;
            }
        }
    });
}

void TfrmUMiraBillResult::openWindow()
{
    const QDate today = QDate::currentDate();
    m_start->setDateTime(QDateTime(today, QTime(0, 0)));
    // The period defaults to today: for example, opening on a given day queries from its midnight
    // to the next midnight.
    m_end->setDateTime(QDateTime(today.addDays(1), QTime(0, 0)));
    for (int i = 0; i < m_classes->count(); ++i)
        m_classes->item(i)->setCheckState(Qt::Checked);
    m_unpaid->setChecked(true);
    m_paid->setChecked(false);
    m_pages->setCurrentIndex(0);
    queryRefresh();
}

ChargeFilter TfrmUMiraBillResult::filter() const
{
    ChargeFilter f;
    // The lists are split raw, with empty lines kept; the manager's condition holds them trimmed.
    f.callerLines = m_callers->toPlainText().split(QLatin1Char('\n'));
    f.calledLines = m_called->toPlainText().split(QLatin1Char('\n'));
    f.limitPeriod = m_limited->isChecked();
    f.start = m_start->dateTime();
    f.end = m_end->dateTime();
    // Bounded by both the class count and the list's rows, so a shorter list leaves the remaining
    // classes at their default in ChargeFilter.
    for (int code = 0; code < ChargeClassCount && code < m_classes->count(); ++code)
        f.classes[size_t(code)] = m_classes->item(code)->checkState() == Qt::Checked;
    f.longerThan = m_longer->isChecked();
    f.seconds = m_seconds->value();
    f.dearerThan = m_dearer->isChecked();
    f.amount = m_amount->value();
    f.unpaid = m_unpaid->isChecked();
    f.paid = m_paid->isChecked();
    f.accountsOnly = m_accounts->isChecked();
    f.withArchive = m_archive->isChecked();
    return f;
}

void TfrmUMiraBillResult::setLines(QPlainTextEdit *edit, const QStringList &lines)
{
    const QString text = lines.join(QLatin1Char('\n'));
    // Writes only when the text differs, since setPlainText also resets the cursor and the undo
    // history.
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

bool TfrmUMiraBillResult::queryRefresh()
{
    // Returns whether the query ran, while the lists are written back from the manager's last
    // condition in either case.
    const bool ran = m_manager.query(filter());
    // The lists as the condition read them: every line trimmed.
    setLines(m_callers, m_manager.lastCondition().callerLines);
    setLines(m_called, m_manager.lastCondition().calledLines);
    return ran;
}

void TfrmUMiraBillResult::shiftDays(int days)
{
    m_start->setDateTime(m_start->dateTime().addDays(days));
    m_end->setDateTime(m_end->dateTime().addDays(days));
}

QPlainTextEdit *TfrmUMiraBillResult::shownList() const
{
    // Tab index 1 is the called list; any other index means the caller list.
    return m_lists->currentIndex() == 1 ? m_called : m_callers;
}

void TfrmUMiraBillResult::clearList()
{
    shownList()->clear();
}

void TfrmUMiraBillResult::savePreset()
{
    // Saves the lines of the list on the current tab only.
    m_manager.saveAsPreset(shownList()->toPlainText().split(QLatin1Char('\n')));
}

void TfrmUMiraBillResult::managePresets()
{
    TFormCallEdit dialog(m_manager.presets(), this);
    connect(&dialog, &TFormCallEdit::presetChosen, this, [this](const QString &name, const QStringList &lines) {
        // A chosen preset fills the current list, and its name becomes the department in the
        // manager and in the remembered print choices.
        shownList()->setPlainText(lines.join(QLatin1Char('\n')));
        m_manager.setDepartment(name);
        m_printChoices.department = name;
    });
    dialog.exec();
}

void TfrmUMiraBillResult::recordDoubleClicked(int row, int column)
{
    // Only a double click on the ID column toggles the record's paid mark; other columns do
    // nothing.
    if (ChargeDisplay::recordColumnField(column) == BillField::ID)
        m_manager.togglePaid(row);
}

void TfrmUMiraBillResult::settle()
{
    // The right to settle is checked before any dialog opens; without it, only the no-right
    // message is shown.
    if (!ChargeManager::maySettle()) {
        ShowNoRight();
        return;
    }
    TFormEditPaid dialog(ChargeManager::mayDelete(), this);
    // The counts and amounts of what each choice would settle arrive from a reader thread
    // while the dialog is open.
    QPointer<TFormEditPaid> shown(&dialog);
    // The preview callback may come after exec has returned and the dialog is destroyed; the
    // QPointer is then null and the counts are dropped.
    m_manager.previewSettlement([shown](const ChargeManager::SettlePreview &p) {
        if (shown)
            shown->setCounts(p.unpaidCount, ChargeDisplay::moneyText(p.unpaidCents / 100.0), p.allCount,
                             ChargeDisplay::moneyText(p.allCents / 100.0));
    });
    // A rejected dialog, or one accepted without a choice, settles nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.choice())
        return;
    m_manager.settle(*dialog.choice());
}

void TfrmUMiraBillResult::reclassify()
{
    m_manager.reclassify();
}

void TfrmUMiraBillResult::print()
{
    // The note about no printer does not stop the dialog, because PDF, text and CSV output need no
    // printer.
    if (QPrinterInfo::availablePrinters().isEmpty())
        ShowText(ChargeTexts::noPrinter());
    TFormEditPrint::PrintChoices choices = m_printChoices;
    // The dialog opens on statistics exactly when the statistics tab (index 1) is current,
    // overriding the remembered choice.
    choices.statistics = m_pages->currentIndex() == 1;
    TFormEditPrint dialog(choices, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The choices are remembered only when the dialog is accepted.
    m_printChoices = dialog.choices();
    m_manager.setDepartment(m_printChoices.department);
    runPrint(m_printChoices);
}

void TfrmUMiraBillResult::runPrint(const TFormEditPrint::PrintChoices &choices)
{
    const ReportKind kind = TFormEditPrint::reportKind(choices);
    switch (choices.output) {
    case TFormEditPrint::Output::Preview: {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QPrintPreviewDialog preview(&printer, this);
        preview.setObjectName(QStringLiteral("PrintPreview"));
        // The preview asks for the whole report again on each paintRequested, and the manager
        // draws it on the preview's printer.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, kind](QPrinter *p) {
            const QString error = m_manager.paint(*p, kind);
            if (!error.isEmpty())
                ShowText(ChargeTexts::queryFailed());
        });
        preview.exec();
        break;
    }
    case TFormEditPrint::Output::Pdf: {
        const QString path = askSavePath(choices.output);
        // An empty path means the file dialog was cancelled, so nothing is written.
        if (path.isEmpty())
            return;
        m_manager.writePdf(path, kind);
        break;
    }
    case TFormEditPrint::Output::Text:
    case TFormEditPrint::Output::Csv: {
        const bool csv = choices.output == TFormEditPrint::Output::Csv;
        const QString path = askSavePath(choices.output);
        if (path.isEmpty())
            return;
        // Text and CSV files hold the per-caller sums for statistics and the records otherwise;
        // byClass and full do not change them.
        const auto content = choices.statistics ? ChargeExport::Content::PerCaller : ChargeExport::Content::Records;
        m_manager.exportFile(path, content, csv ? ChargeExport::Format::Csv : ChargeExport::Format::Text);
        break;
    }
    }
}

QString TfrmUMiraBillResult::askSavePath(TFormEditPrint::Output output)
{
    // When m_savePath is set, it supplies the path instead of any file dialog.
    if (m_savePath)
        return m_savePath(output);
    if (output == TFormEditPrint::Output::Pdf) {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF文件"), QString(),
                                                    QStringLiteral("PDF files (*.pdf)"));
        // A new name gets the extension; an existing file (a pipe, say) is taken as chosen.
        if (!path.isEmpty() && !QFileInfo::exists(path) && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        return path;
    }
    const bool csv = output == TFormEditPrint::Output::Csv;
    QFileDialog dialog(this, csv ? QStringLiteral("CSV文件") : QStringLiteral("文本文件"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(csv ? QStringLiteral("CSV files (*.csv)") : QStringLiteral("Text files (*.TXT)"));
    // A name typed without an extension gets "csv" or "txt" from the dialog.
    dialog.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfrmUMiraBillResult::showExportProgress(qint64 rows, qint64 total)
{
    // Exports of up to ProgressFrom rows show no dialog: a total of 100000 shows none, but 100001
    // does.
    if (total <= ProgressFrom)
        return;
    // The dialog is created for the first large export and kept for later ones.
    if (!m_progress) {
        m_progress = new QProgressDialog(this);
        m_progress->setObjectName(QStringLiteral("ExportProgress"));
        m_progress->setWindowTitle(QStringLiteral("导出"));
        m_progress->setCancelButtonText(QStringLiteral("取消"));
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        connect(m_progress, &QProgressDialog::canceled, &m_manager, &ChargeManager::cancelExport);
    }
    // A hidden dialog marks a new export, so its start time and value are reset.
    if (!m_progress->isVisible()) {
        m_progressStarted = QDateTime::currentMSecsSinceEpoch();
        m_progress->setRange(0, 1000);
        m_progress->setValue(0);
        m_progress->show();
    }
    const double share = double(rows) / double(total);
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_progressStarted;
    // The remaining time is extrapolated linearly from the share done. For example, 25% done after
    // 10 s gives 10000 / 0.25 - 10000 = 30000 ms, shown as 30 s.
    const qint64 left = share > 0 ? qint64(elapsed / share) - elapsed : 0;
    m_progress->setLabelText(QStringLiteral("已导出 %1 / %2 条，剩余约 %3 秒")
                                 .arg(rows)
                                 .arg(total)
                                 .arg(qMax<qint64>(0, left / 1000)));
    // A range of 0 to 1000 gives per-mille steps; the value is capped at 1000.
    m_progress->setValue(int(qMin(1000.0, share * 1000.0)));
}
