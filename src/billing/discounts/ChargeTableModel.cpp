#include "billing/discounts/ChargeTableModel.h"

#include "params/CellMarks.h"
#include "params/batch/WriteLedger.h"

#include "billing/discounts/ChargeCodec.h"
#include "core/Database.h"
#include "core/GridSetup.h"
#include "core/UpdateField.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

using ChargeLayout::Kind;

ChargeTableModel::ChargeTableModel(const ChargeLayout::Layout &layout, QObject *parent)
    : QAbstractTableModel(parent), m_layout(layout)
{
    for (int r = 0; r < m_layout.rows; ++r)
        m_values.append(QStringList(qsizetype(m_layout.columns.size())));
}

bool ChargeTableModel::load()
{
    QStringList names;
    QList<int> columns;
    for (int c = 0; c < int(m_layout.columns.size()); ++c) {
        if (const char *name = m_layout.columns[size_t(c)].tableColumn) {
            names.append(QString::fromLatin1(name));
            columns.append(c);
        }
    }
    QSqlQuery q(Db::switchDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CsIndex, %1 FROM %2 WHERE CsIndex BETWEEN 0 AND ? ORDER BY CsIndex")
                  .arg(names.join(QStringLiteral(", ")), QString::fromLatin1(m_layout.table)));
    q.addBindValue(m_layout.rows - 1);
    if (!q.exec()) {
        qWarning("Loading %s: %s", m_layout.table, qPrintable(q.lastError().text()));
        return false;
    }
    beginResetModel();
    for (QStringList &row : m_values)
        row.fill(QString());
    while (q.next()) {
        const int r = q.value(0).toInt();
        for (int k = 0; k < columns.size(); ++k) {
            const int c = columns.at(k);
            m_values[r][c] = ChargeCodec::loaded(m_layout.columns[size_t(c)].kind, q.value(k + 1).toString());
        }
    }
    endResetModel();
    return true;
}

void ChargeTableModel::setLedger(WriteLedger *ledger, int family)
{
    if (m_ledger)
        m_ledger->disconnect(this);
    m_ledger = ledger;
    m_family = family;
    if (!ledger)
        return;
    connect(ledger, &WriteLedger::cellsChanged, this, [this](int changed, int first, int last) {
        first = qMax(0, first);
        last = qMin(last, rowCount() - 1);
        if (changed == m_family && first <= last)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
}

Decode ChargeTableModel::apply(int subCode, const QString &item, bool report)
{
    const int column = ChargeLayout::columnOfSubCode(m_layout, subCode);
    const auto split = ChargeCodec::splitItem(item);
    if (column < 0 || !split || split->index < 0 || split->index >= m_layout.rows)
        return Decode::Rejected;
    const ChargeLayout::Column &c = m_layout.columns[size_t(column)];
    const auto stored = ChargeCodec::storedFromMessage(c.kind, split->value);
    if (!stored)
        return Decode::Rejected;
    if (!UpdateField(QString::fromLatin1(c.tableColumn), QString::fromLatin1(m_layout.table), *stored, split->index,
                     QStringLiteral("CsIndex")))
        return Decode::Ignored;
    m_values[split->index][column] = *stored;
    const QModelIndex cell = index(split->index, column);
    Q_EMIT dataChanged(cell, cell);
    if (m_ledger)
        m_ledger->answered({m_family, split->index, column, QString()}, stored->isNull() ? QString("") : *stored,
                           report ? Ledger::Source::Report : Ledger::Source::Answer);
    return Decode::Stored;
}

QString ChargeTableModel::held(int row, int column) const
{
    if (row < 0 || row >= m_values.size() || column < 0 || column >= m_values.at(row).size())
        return {};
    return m_values.at(row).at(column);
}

QString ChargeTableModel::shownText(int row, int column) const
{
    if (row < 0 || row >= m_layout.rows || column < 0 || column >= int(m_layout.columns.size()))
        return {};
    const Kind kind = m_layout.columns[size_t(column)].kind;
    if (kind == Kind::Index || kind == Kind::Label)
        return GridSetup::layout(m_layout.grid)->rowLabel(row + 1, column);
    return ChargeCodec::shown(kind, held(row, column));
}

int ChargeTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_layout.rows;
}

int ChargeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_layout.columns.size());
}

QVariant ChargeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const WriteLedger::Cell mark = m_ledger ? m_ledger->cell(m_family, index.row(), index.column()) : WriteLedger::Cell();
    if (role == CellMarks::BackColorRole || role == Qt::ToolTipRole) {
        if (mark.mark == WriteLedger::Mark::None || !mark.unconfirmed)
            return {};
        return role == Qt::ToolTipRole ? CellMarks::unconfirmedTip() : CellMarks::unconfirmedColor();
    }
    switch (role) {
    case Qt::DisplayRole:
        if (mark.mark != WriteLedger::Mark::None)
            return mark.mark == WriteLedger::Mark::Read ? CellMarks::batchRead() : CellMarks::batchSent();
        return shownText(index.row(), index.column());
    case TextColorRole:
        return m_layout.columns[size_t(index.column())].silver ? QStringLiteral("#C0C0C0") : QString();
    case FixedRole:
        return index.column() < GridSetup::layout(m_layout.grid)->fixedColumns;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant ChargeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return ChargeLayout::caption(m_layout, section);
    return section + 1;
}
