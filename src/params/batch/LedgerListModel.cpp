/*
 * Presents the ledger's unconfirmed and refused entries as a seven-column table. The constructor
 * connects the ledger's changed() signal to a zero-interval single-shot timer. Any number of
 * changes within one turn of the event loop therefore cause a single refresh(), which copies
 * attentionEntries() into m_entries inside a model reset. Row lookups work on that copy, so a row
 * keeps naming the same entry until the next reset. The display texts are still asked of the
 * ledger whenever a view reads them.
 */
#include "params/batch/LedgerListModel.h"

#include <QDateTime>

LedgerListModel::LedgerListModel(WriteLedger *ledger, QObject *parent)
    : QAbstractTableModel(parent), m_ledger(ledger)
{
    // Calling start() on a running single-shot timer restarts it, so a burst of changed() signals
    // leads to one refresh on the next event-loop turn.
    m_later.setSingleShot(true);
    m_later.setInterval(0);
    connect(&m_later, &QTimer::timeout, this, &LedgerListModel::refresh);
    if (ledger)
        connect(ledger, &WriteLedger::changed, &m_later, qOverload<>(&QTimer::start));
    refresh();
}

void LedgerListModel::refresh()
{
    // Stops a refresh that is already scheduled, since this call reads the current entries anyway.
    m_later.stop();
    beginResetModel();
    // If the ledger has been destroyed, the QPointer is null and the table becomes empty.
    m_entries = m_ledger ? m_ledger->attentionEntries() : QList<WriteLedger::Entry>();
    endResetModel();
}

quint64 LedgerListModel::idOf(int row) const
{
    // Returns 0 for a row out of range. Ledger ids start at 1, so 0 never names an entry.
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).id : 0;
}

int LedgerListModel::rowOfId(quint64 id) const
{
    for (int r = 0; r < m_entries.size(); ++r) {
        if (m_entries.at(r).id == id)
            return r;
    }
    return -1;
}

const WriteLedger::Entry *LedgerListModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

int LedgerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int LedgerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LedgerListModel::data(const QModelIndex &index, int role) const
{
    const WriteLedger::Entry *e = entryAt(index.row());
    if (!e || !m_ledger)
        return {};
    // IdRole answers for every column and is checked before the role filter below.
    if (role == IdRole)
        return e->id;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case PageColumn: return m_ledger->pageText(*e);
    case RowColumn: return m_ledger->rowText(*e);
    case FieldColumn: return m_ledger->fieldText(*e);
    case ValueColumn: return m_ledger->valueText(*e);
    case TimeColumn:
        // sentMs 0 marks an entry that was never sent, and its time cell stays empty.
        return e->sentMs > 0 ? QDateTime::fromMSecsSinceEpoch(e->sentMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             : QString();
    case StateColumn:
        // A refused row also shows the value the exchange kept, in the source's wording.
        if (e->state == WriteLedger::State::Refused)
            return WriteLedger::stateText(*e) + QStringLiteral("（交换机值 ") + m_ledger->keptText(*e) + QStringLiteral("）");
        return WriteLedger::stateText(*e);
    case OriginColumn: return e->origin;
    default: return {};
    }
}

QVariant LedgerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char16_t *titles[ColumnCount] = {u"页面", u"行", u"项目", u"发送值", u"时间", u"状态", u"来源"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QString();
}
