/*
 * Keeps the table's values in m_values, by row and grid column, and serves them to the grid.
 * load() fills them from the database in one query. apply() takes one reported value and writes
 * the table row first; only then does it update memory and signal the cell. shownText() and data()
 * turn held text into grid display through ChargeCodec. The layout is held by reference and must
 * outlive the model.
 */
#include "billing/discounts/ChargeTableModel.h"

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
    // Each row starts with one null string per grid column, so held() and apply() can index any
    // in-range cell even before load().
    for (int r = 0; r < m_layout.rows; ++r)
        m_values.append(QStringList(qsizetype(m_layout.columns.size())));
}

bool ChargeTableModel::load()
{
    // Only columns with a table column are selected; columns[k] records which grid column the k-th
    // selected field fills, since index and label have none.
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
    // Column and table names come from the layout and are spliced into the text, while the upper
    // index is bound. Keeping CsIndex at or below rows-1 keeps r inside m_values later.
    q.prepare(QStringLiteral("SELECT CsIndex, %1 FROM %2 WHERE CsIndex BETWEEN 0 AND ? ORDER BY CsIndex")
                  .arg(names.join(QStringLiteral(", ")), QString::fromLatin1(m_layout.table)));
    q.addBindValue(m_layout.rows - 1);
    if (!q.exec()) {
        qWarning("Loading %s: %s", m_layout.table, qPrintable(q.lastError().text()));
        return false;
    }
    beginResetModel();
    // Cells with no table row stay null after a reload instead of keeping older values.
    for (QStringList &row : m_values)
        row.fill(QString());
    while (q.next()) {
        const int r = q.value(0).toInt();
        for (int k = 0; k < columns.size(); ++k) {
            const int c = columns.at(k);
            // The query's field 0 is CsIndex, so the k-th selected column sits at k + 1.
            m_values[r][c] = ChargeCodec::loaded(m_layout.columns[size_t(c)].kind, q.value(k + 1).toString());
        }
    }
    endResetModel();
    return true;
}

Decode ChargeTableModel::apply(int subCode, const QString &item)
{
    const int column = ChargeLayout::columnOfSubCode(m_layout, subCode);
    const auto split = ChargeCodec::splitItem(item);
    if (column < 0 || !split || split->index < 0 || split->index >= m_layout.rows)
        return Decode::Rejected;
    const ChargeLayout::Column &c = m_layout.columns[size_t(column)];
    const auto stored = ChargeCodec::storedFromMessage(c.kind, split->value);
    if (!stored)
        return Decode::Rejected;
    // The table is updated first; if it refuses, memory and grid keep their old values, so the two
    // stay in step.
    if (!UpdateField(QString::fromLatin1(c.tableColumn), QString::fromLatin1(m_layout.table), *stored, split->index,
                     QStringLiteral("CsIndex")))
        return Decode::Ignored;
    m_values[split->index][column] = *stored;
    const QModelIndex cell = index(split->index, column);
    Q_EMIT dataChanged(cell, cell);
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
    // Index and label cells show the grid set-up's row label for the 1-based row, not a held
    // value.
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
    // A valid index never has a negative row or column, so only the upper bounds are checked.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return shownText(index.row(), index.column());
    case TextColorRole:
        // Silver columns, such as TimeEnd in the periods, get a grey text colour; other columns
        // get an empty string, which the delegate treats as no colour.
        return m_layout.columns[size_t(index.column())].silver ? QStringLiteral("#C0C0C0") : QString();
    case FixedRole:
        // The first fixedColumns columns of the grid set-up are reported as heading columns.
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
    // Vertical headers number rows from 1.
    return section + 1;
}
