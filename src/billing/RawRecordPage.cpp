/*
 * Builds the page from two halves made the same way, one over OrginBill and one over BadBill: each
 * is a group box with a start picker, an end picker and a query button, above a read-only grid
 * bound to its own QSqlQueryModel. Both buttons lead into runQuery, which takes the table name,
 * the half's pickers and the model to fill. Showing the page from the program (a tab being chosen)
 * sets all four pickers to the current time. Hiding it the same way empties both models, so
 * neither keeps rows or an open statement while the page is not visible.
 */
#include "billing/RawRecordPage.h"

#include "billing/BillHealth.h"
#include "core/AppInfo.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/TimeHelpers.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QHideEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// These names are pasted into the SQL text by runQuery rather than bound, so only these fixed
// constants reach it.
constexpr char TableOrgin[] = "OrginBill";
constexpr char TableBad[] = "BadBill";

// Titles for the five columns of runQuery's SELECT list, in the same order: entry c names column
// c. They are UTF-8 literals, decoded with fromUtf8.
const char *const ColumnTitles[] = {"ID", "序号", "详细时间", "话单", "备注"};

} // namespace

RawRecordPage::RawRecordPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet7"));
    setWindowTitle(QStringLiteral("原始话单无效话单"));

    // Both models are children of the page, so they are deleted with it. They must exist before
    // buildSide, which binds each grid to its model.
    m_orginModel = new QSqlQueryModel(this);
    m_badModel = new QSqlQueryModel(this);
    // The name argument forms every object name of a half: "Orgin" gives GroupOrginBill,
    // dtpOrginStart, dtpOrginEnd, btnOrginQuery and GridOrginBill.
    m_orgin = buildSide(QStringLiteral("Orgin"), QStringLiteral("查询原始话单"), m_orginModel);
    m_bad = buildSide(QStringLiteral("Bad"), QStringLiteral("查询无效话单"), m_badModel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_orgin.box);
    // Stretch factor 1 on both grids splits the spare height equally between them, while the group
    // boxes keep their natural height.
    layout->addWidget(m_orgin.grid, 1);
    layout->addWidget(m_bad.box);
    layout->addWidget(m_bad.grid, 1);

    connect(m_orgin.query, &QPushButton::clicked, this, [this] { queryOrgin(); });
    connect(m_bad.query, &QPushButton::clicked, this, [this] { queryBad(); });
}

RawRecordPage::Side RawRecordPage::buildSide(const QString &name, const QString &title, QSqlQueryModel *model)
{
    Side s;
    s.box = new QGroupBox(title, this);
    s.box->setObjectName(QStringLiteral("Group%1Bill").arg(name));

    // Captures s by reference, so each picker is created as a child of the box just made.
    const auto picker = [&](const QString &objectName) {
        auto *edit = new QDateTimeEdit(s.box);
        edit->setObjectName(objectName);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd  hh:mm"));
        edit->setCalendarPopup(true);
        return edit;
    };
    s.start = picker(QStringLiteral("dtp%1Start").arg(name));
    s.end = picker(QStringLiteral("dtp%1End").arg(name));
    s.query = new QPushButton(QStringLiteral("查询"), s.box);
    s.query->setObjectName(QStringLiteral("btn%1Query").arg(name));

    auto *row = new QHBoxLayout(s.box);
    row->addWidget(new QLabel(QStringLiteral("起始"), s.box));
    row->addWidget(s.start);
    row->addWidget(new QLabel(QStringLiteral("截止"), s.box));
    row->addWidget(s.end);
    row->addWidget(s.query);
    row->addStretch(1);

    // The grid is a child of the page, not of the box, so the page's layout can place it under the
    // box.
    s.grid = new QTableView(this);
    s.grid->setObjectName(QStringLiteral("Grid%1Bill").arg(name));
    s.grid->setModel(model);
    s.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    s.grid->horizontalHeader()->setStretchLastSection(true);
    s.grid->verticalHeader()->setVisible(false);
    return s;
}

void RawRecordPage::setPickers(const QDateTime &time)
{
    for (QDateTimeEdit *edit : {m_orgin.start, m_orgin.end, m_bad.start, m_bad.end})
        edit->setDateTime(time);
}

bool RawRecordPage::queryOrgin()
{
    return runQuery(TableOrgin, m_orgin, m_orginModel);
}

bool RawRecordPage::queryBad()
{
    return runQuery(TableBad, m_bad, m_badModel);
}

bool RawRecordPage::runQuery(const char *table, const Side &side, QSqlQueryModel *model)
{
    // The pickers show minutes only: the start counts from its minute's first second,
    // the end up to its minute's last.
    QDateTime from = side.start->dateTime();
    // Seconds the edit may carry are dropped. A picker at 10:42 gives from 10:42:00 and to
    // 10:42:59, so the same minute in both pickers selects that whole minute.
    from.setTime(QTime(from.time().hour(), from.time().minute(), 0));
    QDateTime to = side.end->dateTime();
    to.setTime(QTime(to.time().hour(), to.time().minute(), 59));

    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("SELECT Csid, CsIndex, CsDate, CsBill, CsBezh FROM %1 "
                             "WHERE CsDate >= ? AND CsDate <= ? ORDER BY Csid")
                  .arg(QLatin1String(table)));
    // Both bounds are bound as DbTime::text strings, so CsDate is compared with them in the text
    // form that helper produces.
    q.addBindValue(DbTime::text(from));
    q.addBindValue(DbTime::text(to));
    if (!q.exec()) {
        BillHealth::instance().noteError(q.lastError());
        // Clearing the model on failure leaves no rows from an earlier query in the grid beside
        // the warning.
        model->clear();
        ShowMessage(QStringLiteral("出现查询错误！"), AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    model->setQuery(std::move(q));
    // Read every row now, so that no statement stays open on the call-record database
    // while the intake writes to it.
    while (model->canFetchMore())
        model->fetchMore();
    // The titles are set after setQuery, because setHeaderData does nothing for a column the model
    // does not yet have.
    for (int c = 0; c < int(std::size(ColumnTitles)); ++c)
        model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(ColumnTitles[c]));
    return true;
}

void RawRecordPage::closeQueries()
{
    m_orginModel->clear();
    m_badModel->clear();
}

// Only the page's own showing and hiding (a tab chosen or left) counts; minimising and
// restoring the window keeps the pickers and the results.
void RawRecordPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A non-spontaneous event is one Qt sends because the program showed the widget. Window-system
    // events, such as a restore, are spontaneous.
    if (!event->spontaneous())
        setPickers(QDateTime::currentDateTime());
}

void RawRecordPage::hideEvent(QHideEvent *event)
{
    // The models are cleared before the base handler runs.
    if (!event->spontaneous())
        closeQueries();
    QWidget::hideEvent(event);
}
