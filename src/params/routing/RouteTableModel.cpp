/*
 * Shows one of three fixed-size routing tables (TrkGroup, TrkRouter, Router) as a table model.
 * Column 0 is the record label and each further column one field of the layout. The
 * RouteTableLayout factories give the table name, record count, fields and either a display
 * mapping or a grid set-up for titles and labels. The model loads every record in one query. It
 * writes single values through UpdateField before updating memory. When a WriteLedger is set, the
 * model overlays the ledger's cell marks and the unconfirmed colour and tip. Records are the
 * CsIndex values 0 to count - 1.
 */
#include "params/routing/RouteTableModel.h"

#include "params/CellMarks.h"
#include "params/batch/WriteLedger.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "core/UpdateField.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

using namespace RoutingCodec;

namespace {

// Record r is the row CsIndex r.
const QString kKey = QStringLiteral("CsIndex");

RouteTableLayout::Field field(const char16_t *column, const char16_t *title, int length, bool shown = true)
{
    // Column and title come from UTF-16 literals. A field is shown unless told otherwise.
    return {QString::fromUtf16(column), QString::fromUtf16(title), length, shown};
}

} // namespace

RouteTableLayout RouteTableLayout::trkGroup()
{
    RouteTableLayout s;
    s.table = QStringLiteral("TrkGroup");
    s.count = GroupCount;
    s.numberTitle = QStringLiteral("组号");
    // The field order must follow the RoutingCodec field indices: store() indexes fields by
    // value.field, and shownText compares f with OutType, AddType and EqptCall.
    s.fields = {
        field(u"OutNumber", u"出局局号", groupLength(OutNumber)),
        field(u"NumberLen", u"号长", groupLength(NumberLen)),
        field(u"OutType", u"出局方式", groupLength(OutType)),
        field(u"TrkGroupGrade", u"等级", groupLength(TrkGroupGrade)),
        field(u"AddIP", u"IP加发", groupLength(AddIP)),
        field(u"AddType", u"加发方式", groupLength(AddType)),
        field(u"AddTimes", u"加发间隔", groupLength(AddTimes)),
        field(u"CutNumber", u"扣发号码", groupLength(CutNumber)),
        field(u"StartTimes", u"StartTimes", groupLength(StartTimes), false),
        field(u"SendTimes", u"SendTimes", groupLength(SendTimes), false),
        field(u"GetTimes", u"GetTimes", groupLength(GetTimes), false),
        field(u"CsEqptCall", u"是否等位", groupLength(EqptCall)),
        field(u"CsInfo", u"说明", groupLength(GroupInfo)),
    };
    // This changes only what is displayed; stored text stays as read. OutType "FF" shows its
    // label, and any other value shows as stored.
    s.shownText = [](int f, const QString &text) -> QString {
        switch (f) {
        case OutType:
            return text == QLatin1String("FF") ? QStringLiteral("直局") : text;
        case AddType:
            return text == QLatin1String("0") ? QStringLiteral("不加发")
                 : text == QLatin1String("1") ? QStringLiteral("全加发")
                                              : text;
        case EqptCall:
            return text == QLatin1String("0") ? QStringLiteral("不等位")
                 : text == QLatin1String("1") ? QStringLiteral("等位")
                                              : text;
        default:
            return text;
        }
    };
    return s;
}

RouteTableLayout RouteTableLayout::trkRouter()
{
    RouteTableLayout s;
    s.table = QStringLiteral("TrkRouter");
    s.count = SmartRouteCount;
    s.grid = GridSetup::TrkRoute; // titles and record numbers from the grid set-up
    // Titles are empty because columnTitle takes every header from the grid set-up when
    // GridSetup::layout finds it.
    s.fields = {
        field(u"RouterNumber", u"", smartRouteLength(SmartNumber)),
        field(u"AddNumber", u"", smartRouteLength(SmartAddNumber)),
        field(u"TrkGroup", u"", smartRouteLength(SmartGroup)),
        field(u"CsInfo", u"", smartRouteLength(SmartInfo)),
    };
    return s;
}

RouteTableLayout RouteTableLayout::router()
{
    RouteTableLayout s;
    s.table = QStringLiteral("Router");
    s.count = VirtualRouteCount;
    s.grid = GridSetup::Router; // titles and record numbers from the grid set-up
    s.fields = {
        field(u"RouterNumber", u"", virtualRouteLength(VirtualNumber)),
        field(u"RouterTrk", u"", virtualRouteLength(VirtualTrunk)),
        field(u"CsInfo", u"", virtualRouteLength(VirtualInfo)),
    };
    return s;
}

RouteTableModel::RouteTableModel(RouteTableLayout layout, QObject *parent)
    : QAbstractTableModel(parent), m_layout(std::move(layout))
{
    // Starts with count records, each holding one empty text per field.
    m_records.fill(QStringList(m_layout.fields.size()), m_layout.count);
}

bool RouteTableModel::load()
{
    QStringList columns{kKey};
    for (const RouteTableLayout::Field &f : m_layout.fields)
        columns.append(f.column);
    // Table and column names are code constants; the range is bound.
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE CsIndex BETWEEN ? AND ? ORDER BY CsIndex")
                  .arg(columns.join(QStringLiteral(", ")), m_layout.table));
    // Binding the range 0 to count - 1 keeps every CsIndex read a valid index into records.
    q.addBindValue(0);
    q.addBindValue(m_layout.count - 1);
    if (!q.exec()) {
        qWarning("load %s: %s", qPrintable(m_layout.table), qPrintable(q.lastError().text()));
        return false;
    }
    QVector<QStringList> records(m_layout.count, QStringList(m_layout.fields.size()));
    while (q.next()) {
        // A duplicate CsIndex overwrites the earlier row. Each value is trimmed and cut to its
        // field's length.
        QStringList &r = records[q.value(0).toInt()];
        for (int f = 0; f < m_layout.fields.size(); ++f)
            r[f] = q.value(f + 1).toString().trimmed().left(m_layout.fields.at(f).length);
    }
    // Records are built apart and swapped in under a reset, so a failed query leaves the old
    // records showing.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
    return true;
}

bool RouteTableModel::store(const RoutingCodec::Value &value)
{
    // A record or field out of range is refused before the table is touched.
    if (value.record < 0 || value.record >= m_layout.count || value.field < 0 || value.field >= m_layout.fields.size())
        return false;
    const RouteTableLayout::Field &f = m_layout.fields.at(value.field);
    // The table comes first. Memory and the view change only if the update succeeded, and the cell
    // sits at field + 1 because column 0 is the label.
    if (!UpdateField(f.column, m_layout.table, value.text, value.record, kKey))
        return false;
    m_records[value.record][value.field] = value.text.left(f.length);
    const QModelIndex cell = index(value.record, value.field + 1);
    Q_EMIT dataChanged(cell, cell);
    Q_EMIT recordChanged(value.record);
    return true;
}

QString RouteTableModel::value(int record, int field) const
{
    if (record < 0 || record >= m_layout.count || field < 0 || field >= m_layout.fields.size())
        return QString();
    return m_records.at(record).at(field);
}

QString RouteTableModel::columnTitle(int column) const
{
    // Grid set-up headers, column 0 included, override the layout's titles.
    if (const GridSetup::Layout *grid = GridSetup::layout(m_layout.grid))
        return grid->header(column);
    if (column == 0)
        return m_layout.numberTitle;
    if (column < 1 || column > m_layout.fields.size())
        return QString();
    return m_layout.fields.at(column - 1).title;
}

bool RouteTableModel::isColumnShown(int column) const
{
    if (column == 0)
        return true;
    // Column 0 is always shown. Fields with shown false, such as StartTimes, are hidden.
    return column >= 1 && column <= m_layout.fields.size() && m_layout.fields.at(column - 1).shown;
}

int RouteTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_layout.count;
}

int RouteTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_layout.fields.size()) + 1;
}

void RouteTableModel::setLedger(WriteLedger *ledger, int family)
{
    // Disconnects the previous ledger from this model before replacing it.
    if (m_ledger)
        m_ledger->disconnect(this);
    m_ledger = ledger;
    m_family = family;
    if (!ledger)
        return;
    connect(ledger, &WriteLedger::cellsChanged, this, [this](int changed, int first, int last) {
        // The range is clamped to the rows: first -1 and last 500 with 100 rows give 0 to 99.
        // Other families and empty ranges are ignored, and whole rows refresh.
        first = qMax(0, first);
        last = qMin(last, rowCount() - 1);
        if (changed == m_family && first <= last)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
}

QString RouteTableModel::markOf(int record, int field) const
{
    if (!m_ledger)
        return QString();
    // Field is the column minus one. Marks outside the three kinds give an empty text.
    switch (m_ledger->cell(m_family, record, field).mark) {
    case WriteLedger::Mark::None: return QString();
    case WriteLedger::Mark::Read: return CellMarks::batchRead();
    case WriteLedger::Mark::Sent: return CellMarks::batchSent();
    }
    return QString();
}

QVariant RouteTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    // Colour and tip apply only to a marked cell that is unconfirmed. The label column never gets
    // them.
    if (index.column() > 0 && m_ledger && (role == CellMarks::BackColorRole || role == Qt::ToolTipRole)) {
        const WriteLedger::Cell c = m_ledger->cell(m_family, index.row(), index.column() - 1);
        if (c.mark == WriteLedger::Mark::None || !c.unconfirmed)
            return QVariant();
        return role == Qt::ToolTipRole ? CellMarks::unconfirmedTip() : CellMarks::unconfirmedColor();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // A mark replaces the value only in DisplayRole; EditRole still gives the stored text.
    if (index.column() > 0 && role == Qt::DisplayRole) {
        const QString mark = markOf(index.row(), index.column() - 1);
        if (!mark.isEmpty())
            return mark;
    }
    if (index.column() == 0) {
        const GridSetup::Layout *grid = GridSetup::layout(m_layout.grid);
        // With a grid, the label of record r is the grid's row label r + 1. Without one, records
        // are numbered from 0.
        return grid ? grid->rowLabel(index.row() + 1, 0) : QString::number(index.row());
    }
    const int f = index.column() - 1;
    const QString &text = m_records.at(index.row()).at(f);
    // Only layouts that set shownText (here trkGroup) map the text.
    return m_layout.shownText ? m_layout.shownText(f, text) : text;
}

QVariant RouteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Vertical headers count from 1.
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return columnTitle(section);
}
