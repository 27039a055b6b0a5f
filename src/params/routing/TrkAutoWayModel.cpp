/*
 * Keeps the direction prefixes in memory, one text per entry, and shows them as a grid with a
 * number column and route and prefix columns split from each text by showDirection. load fills the
 * array from the TrkAutoWay table; apply takes an exchange answer, writes the table first and the
 * array only after that succeeds, then reports the answer to the write ledger when one is set.
 * While the ledger marks an entry, the mark replaces the shown text, and the ledger's cellsChanged
 * signal repaints the rows it names.
 */
#include "params/routing/TrkAutoWayModel.h"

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

const QString kTable = QStringLiteral("TrkAutoWay");
const QString kKey = QStringLiteral("CsIndex");
const QString kText = QStringLiteral("CsTrkAutoWayStr");

// What an entry emptied by "clear all" keeps in the table.
const QString kClearedRow = QStringLiteral(" ");

bool validEntry(int entry)
{
    return entry >= 0 && entry < DirectionCount;
}

} // namespace

TrkAutoWayModel::TrkAutoWayModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool TrkAutoWayModel::load()
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsIndex, CsTrkAutoWayStr FROM TrkAutoWay WHERE CsIndex BETWEEN ? AND ? "
                             "ORDER BY CsIndex"));
    q.addBindValue(0);
    // The query is bounded to valid entries, so every index read below fits the array.
    q.addBindValue(DirectionCount - 1);
    if (!q.exec()) {
        qWarning("LoadTrkAutoWay: %s", qPrintable(q.lastError().text()));
        return false;
    }
    std::array<QString, DirectionCount> texts;
    while (q.next())
        texts[size_t(q.value(0).toInt())] = q.value(1).toString().trimmed().left(DirectionLength);
    // The array is built fully first, so a failed query leaves the previous copy in place.
    beginResetModel();
    m_texts = texts;
    endResetModel();
    return true;
}

bool TrkAutoWayModel::DecodeTrkAutoWay(const QString &d)
{
    const auto change = decodeDirection(d);
    return change && apply(*change);
}

bool TrkAutoWayModel::apply(const DirectionChange &change)
{
    if (change.kind == DirectionChange::Kind::ClearAll) {
        // Clear-all empties every entry in one update; if it fails, memory and the ledger are left
        // as they were.
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = ? WHERE CsIndex BETWEEN ? AND ?"));
        q.addBindValue(kClearedRow);
        q.addBindValue(0);
        q.addBindValue(DirectionCount - 1);
        if (!q.exec()) {
            qWarning("DecodeTrkAutoWay: %s", qPrintable(q.lastError().text()));
            return false;
        }
        m_texts.fill(QString());
        showRows(0, DirectionCount - 1);
        if (m_ledger) {
            for (int e = 0; e < DirectionCount; ++e)
                m_ledger->answered({Ledger::Directions, e, 0, QString()}, QString(""), Ledger::Source::Answer);
        }
        return true;
    }
    // An entry outside 0..DirectionCount-1 is refused before the table is touched.
    if (!validEntry(change.entry))
        return false;
    if (!UpdateField(kText, kTable, change.text, change.entry, kKey))
        return false;
    // The array keeps at most DirectionLength characters, as load does, though the table got the
    // full text.
    m_texts[size_t(change.entry)] = change.text.left(DirectionLength);
    showRows(change.entry, change.entry);
    if (m_ledger)
        m_ledger->answered({Ledger::Directions, change.entry, 0, QString()},
                           change.text.isNull() ? QString("") : change.text, Ledger::Source::Answer);
    return true;
}

QString TrkAutoWayModel::text(int entry) const
{
    return validEntry(entry) ? m_texts[size_t(entry)] : QString();
}

QString TrkAutoWayModel::routeAndPrefix(int entry) const
{
    const DirectionShown shown = showDirection(text(entry));
    return shown.route + shown.prefix;
}

void TrkAutoWayModel::setLedger(WriteLedger *ledger)
{
    // The old ledger's connections to this model are dropped so its cellsChanged no longer
    // repaints these rows.
    if (m_ledger)
        m_ledger->disconnect(this);
    m_ledger = ledger;
    if (!ledger)
        return;
    connect(ledger, &WriteLedger::cellsChanged, this, [this](int family, int first, int last) {
        if (family == Ledger::Directions)
            showRows(qMax(0, first), qMin(last, DirectionCount - 1));
    });
}

QString TrkAutoWayModel::markOf(int entry) const
{
    if (!m_ledger || !validEntry(entry))
        return QString();
    switch (m_ledger->cell(Ledger::Directions, entry, 0).mark) {
    case WriteLedger::Mark::None: return QString();
    // A read waits for its answer (pending mark); a sent write shows the batch-sent mark.
    case WriteLedger::Mark::Read: return CellMarks::pending();
    case WriteLedger::Mark::Sent: return CellMarks::batchSent();
    }
    return QString();
}

bool TrkAutoWayModel::isUnconfirmed(int entry) const
{
    return m_ledger && validEntry(entry) && m_ledger->cell(Ledger::Directions, entry, 0).unconfirmed;
}

void TrkAutoWayModel::showRows(int first, int last)
{
    // Only the route and prefix columns change; the number column does not depend on the data.
    Q_EMIT dataChanged(index(first, RouteColumn), index(last, PrefixColumn));
}

QString TrkAutoWayModel::columnTitle(int column)
{
    return GridSetup::layout(GridSetup::AutoWay)->header(column);
}

int TrkAutoWayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : DirectionCount;
}

int TrkAutoWayModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrkAutoWayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= DirectionCount || index.column() >= ColumnCount)
        return QVariant();
    const int entry = index.row();
    // The colour and tip apply to the route and prefix columns, and only to an entry that is
    // unconfirmed and still carries a mark.
    if (index.column() != NumberColumn && (role == CellMarks::BackColorRole || role == Qt::ToolTipRole)) {
        if (!isUnconfirmed(entry) || markOf(entry).isEmpty())
            return QVariant();
        return role == Qt::ToolTipRole ? CellMarks::unconfirmedTip() : CellMarks::unconfirmedColor();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (index.column() == NumberColumn)
        return GridSetup::layout(GridSetup::AutoWay)->rowLabel(entry + 1, NumberColumn);
    const QString mark = markOf(entry);
    // While marked, the mark replaces both the route and the prefix text.
    if (!mark.isEmpty())
        return mark;
    const DirectionShown shown = showDirection(m_texts[size_t(entry)]);
    return index.column() == RouteColumn ? shown.route : shown.prefix;
}

QVariant TrkAutoWayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return columnTitle(section);
}
