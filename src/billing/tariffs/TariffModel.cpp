/*
 * Reads PabxFee through TariffTable in the grid's chosen order and presents each row's texts,
 * editor values, state colour and write-ledger marks. reload replaces the rows while keeping the
 * operator's edit, and sortBy stores the order and reloads. A ledger change repaints every cell,
 * because ledger marks are keyed by prefix rather than by row.
 */
#include "billing/tariffs/TariffModel.h"

#include "params/CellMarks.h"
#include "params/batch/WriteLedger.h"

#include "billing/tariffs/TariffRules.h"
#include "billing/tariffs/TariffTable.h"

using namespace TariffColumns;

TariffModel::TariffModel(QObject *parent)
    : EditableRowsModel<TariffRow>(parent)
{
}

bool TariffModel::reload()
{
    // On failure the method returns before beginResetModel, so the old rows and any edit stay as
    // they were.
    const auto rows = TariffTable::load(m_sortColumn, m_sortOrder);
    if (!rows)
        return false;
    beginResetModel();
    // replaceRows reports whether the edited row vanished from the new rows; the signal is emitted
    // only after the reset has finished.
    const bool dropped = replaceRows(*rows);
    if (m_edit && !m_edit->inserting) {
        // The state is the table's; the operator's values stay.
        const int state = m_rows.at(rowOfKey(m_edit->original.key())).state;
        m_edit->original.state = state;
        m_edit->buffer.state = state;
    }
    endResetModel();
    if (dropped)
        Q_EMIT editDropped();
    return true;
}

bool TariffModel::sortBy(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    return reload();
}

QString TariffModel::shownText(const TariffRow &row, int column)
{
    switch (column) {
    case HeadStr: return row.headStr;
    case HeadName: return row.headName;
    case HeadType: {
        bool ok = false;
        // headType is text, so " 3" shows typeName(3); text that is not a number shows blank.
        const int t = row.headType.trimmed().toInt(&ok);
        return ok ? TariffCodec::typeName(t) : QString();
    }
    case FirstTimes: return QString::number(row.firstTimes);
    case FirstRation: return TariffCodec::moneyText(row.firstRation);
    case TimeLen: return QString::number(row.timeLen);
    case TimeRation: return TariffCodec::moneyText(row.timeRation);
    case HandFee: return TariffCodec::moneyText(row.handFee);
    case AddFee: return TariffCodec::moneyText(row.addFee);
    case AddPercent: return QString::number(row.addPercent) + QLatin1Char('%');
    // A negative index shows a blank cell.
    case CsIndex: return row.csIndex < 0 ? QString() : QString::number(row.csIndex);
    case State: return QString::number(row.state);
    default: return {};
    }
}

QString TariffModel::textColor(int state)
{
    switch (state) {
    case TariffRow::ToWrite: return QStringLiteral("#FF00FF");     // fuchsia
    case TariffRow::ToDelete: return QStringLiteral("#FF0000");    // red
    case TariffRow::Unconfirmed: return QStringLiteral("#D4D0C8"); // button-face grey
    default: return {};
    }
}

int TariffModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Count);
}

void TariffModel::setLedger(WriteLedger *ledger)
{
    // Disconnecting the old ledger stops its cellsChanged from reaching this model after a switch.
    if (m_ledger)
        m_ledger->disconnect(this);
    m_ledger = ledger;
    if (!ledger)
        return;
    // Any tariff change repaints the whole grid; the row and column arguments are ignored because
    // marks are keyed by prefix.
    connect(ledger, &WriteLedger::cellsChanged, this, [this](int family, int, int) {
        if (family == Ledger::Tariffs && rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Count - 1));
    });
}

bool TariffModel::isUnconfirmed(int r) const
{
    if (!m_ledger || r < 0 || r >= rowCount())
        return false;
    const QString prefix = row(r).headStr.trimmed();
    // A row counts as unconfirmed if either its write (0x72) or its delete (0x74) is marked and
    // unanswered, keyed by the trimmed prefix.
    for (int code : {0x72, 0x74}) {
        const WriteLedger::Cell c = m_ledger->cell(LedgerKey{Ledger::Tariffs, 0, code, prefix});
        if (c.mark != WriteLedger::Mark::None && c.unconfirmed)
            return true;
    }
    return false;
}

QVariant TariffModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Count)
        return {};
    // Background and tooltip are decided by the ledger alone; both are empty when the row is
    // confirmed.
    if (role == CellMarks::BackColorRole || role == Qt::ToolTipRole) {
        if (!isUnconfirmed(index.row()))
            return {};
        return role == Qt::ToolTipRole ? CellMarks::unconfirmedTip() : CellMarks::unconfirmedColor();
    }
    const TariffRow r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(r, index.column());
    case Qt::EditRole:
        // The type editor needs the combo index, which equals the type code; an unreadable type
        // gives -1.
        if (index.column() == HeadType) {
            bool ok = false;
            const int t = r.headType.trimmed().toInt(&ok);
            return ok ? t : -1;
        }
        // AddPercent is edited without its "%" sign, so an unchanged editor compares equal to this
        // value.
        if (index.column() == AddPercent)
            return QString::number(r.addPercent);
        return shownText(r, index.column());
    case StateRole:
        return r.state;
    case TextColorRole:
        return textColor(r.state);
    default:
        return {};
    }
}

QVariant TariffModel::caption(int column) const
{
    return TariffColumns::caption(column);
}

Qt::ItemFlags TariffModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Cells are editable only when the model is writable and TariffRules allows that column for
    // that row.
    if (!isReadOnly() && TariffRules::isEditable(row(index.row()), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

