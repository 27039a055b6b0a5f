#include "params/extensions/ExtensionModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "operators/OperationLog.h"
#include "core/TextHelpers.h"
#include "params/CellMarks.h"
#include "params/ParamRights.h"
#include "params/ParamStore.h"
#include "params/batch/WriteLedger.h"
#include "params/extensions/ExtLedger.h"
#include "params/extensions/ExtPresentation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtDebug>

#include <algorithm>

namespace {

const ExtRecord &emptyRecord()
{
    static const ExtRecord record;
    return record;
}

// A record as the load makes it from the column values of one row.
ExtRecord loadedRecord(const std::array<QString, Ext::ColumnCount> &values)
{
    ExtRecord r;
    for (int c = 0; c < Ext::ColumnCount; ++c)
        r.text[size_t(c)] = ExtCodec::loadedText(Ext::Column(c), values[size_t(c)]);
    return r;
}

} // namespace

ExtensionModel::ExtensionModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_records.fill(loadedRecord({}));
}

bool ExtensionModel::load(int equipped)
{
    QStringList columns;
    for (int c = 0; c < Ext::ColumnCount; ++c)
        columns << Ext::columnName(Ext::Column(c));
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsIndex, %1 FROM InsideExt WHERE CsIndex BETWEEN 0 AND %2 ORDER BY CsIndex")
                  .arg(columns.join(QStringLiteral(", ")))
                  .arg(Ext::Records - 1));
    if (!q.exec()) {
        qWarning("Loading the extensions: %s", qPrintable(q.lastError().text()));
        return false;
    }
    beginResetModel();
    m_records.fill(loadedRecord({}));
    while (q.next()) {
        std::array<QString, Ext::ColumnCount> values;
        for (int c = 0; c < Ext::ColumnCount; ++c)
            values[size_t(c)] = q.value(c + 1).toString();
        m_records[size_t(q.value(0).toInt())] = loadedRecord(values);
    }
    m_equipped = (equipped >= 1 && equipped <= Ext::Records) ? equipped : Ext::Records;
    endResetModel();
    return true;
}

Decode ExtensionModel::decode(int field, const QString &item, Source source)
{
    const auto physical = ExtCodec::physicalOf(field, item);
    if (!physical || !accepts(*physical))
        return Decode::Rejected;
    const int p = *physical;
    // A read's report carries the balance the exchange holds, not a deposit just made: a
    // full read must not count every balance into the cumulative deposit and log it again.
    // Nor does a balance a batch run wrote: while an extension batch runs, and also when the
    // answer to the run's last command arrives after the run has ended (its ledger entry
    // says the value came from a batch run).
    bool fromBatch = m_batchRunning && m_batchRunning();
    if (!fromBatch && m_ledger && field == 45) {
        const auto open = m_ledger->oldestOpen({Ledger::Extensions, p, 45, QString()});
        fromBatch = open && open->run > 0;
    }
    const bool accumulate = source == Source::Answer && !fromBatch;
    ExtRecord record = m_records[size_t(p)];
    // Deposits are dropped while the extension is in a call (the exchange reports its own
    // then), except one this program sent for it lately with the same amount: the money
    // taken at the desk during a call is stored, counted and logged.
    if ((field == 45 || field == 46) && record.busy && source == Source::Answer && m_ledger) {
        const QString amount = ExtLedger::answerValue(field, item);
        if (!amount.isEmpty()
            && m_ledger->sentRecently({Ledger::Extensions, p, field, QString()}, amount, DepositMatchMs))
            record.busy = false;
    }
    const auto decoded = ExtCodec::decode(field, item, record, accumulate);
    if (!decoded)
        return decoded.isIgnored() ? Decode::Ignored : Decode::Rejected;
    if (!store(p, decoded->changes))
        return Decode::Ignored;
    // Only a value that passed its checks and was stored answers the ledger.
    report(field, item, source);
    if (decoded->deposit != ExtCodec::Decoded::Deposit::None) {
        const QString flexible = m_records[size_t(p)][Ext::Code];
        WriteLog(ParamRights::Extensions, 0, 1, double(decoded->amount.cents) / 100.0, flexible, QString(),
                 ExtCodec::depositLogText(decoded->deposit, flexible, decoded->amount.text), p);
    }
    return Decode::Stored;
}

void ExtensionModel::report(int field, const QString &item, Source source)
{
    if (!m_ledger || source == Source::Local)
        return;
    const auto physical = ExtCodec::physicalOf(field, item);
    if (!physical)
        return;
    const Ledger::Source from = source == Source::Report ? Ledger::Source::Report : Ledger::Source::Answer;
    const QString value = ExtLedger::answerValue(field, item);
    if (field == 14) {
        // Slots are written one by one; a read asked for the whole field.
        m_ledger->answered({Ledger::Extensions, *physical, 14, item.left(2)}, value, from);
        m_ledger->answered({Ledger::Extensions, *physical, 14, QString()}, value, Ledger::Source::Report);
        return;
    }
    m_ledger->answered({Ledger::Extensions, *physical, field, QString()}, value, from);
}

bool ExtensionModel::wakeUpAttempt(const QString &text)
{
    const auto physical = ExtCodec::physicalOf(18, text);
    if (!physical || !accepts(*physical))
        return false;
    // The count is kept as two hexadecimal digits; "FF" means unlimited.
    const QString count = m_records[size_t(*physical)][Ext::WakeType].trimmed();
    if (count.compare(QLatin1String("FF"), Qt::CaseInsensitive) == 0)
        return false;
    const auto n = Num::hex(count);
    if (!n)
        return false;
    if (*n < 2)
        return decode(18, Num::hex4(*physical) + QStringLiteral("FFFFFF"), Source::Local) == Decode::Stored;
    return decode(18, text.left(8) + Num::hex2(*n - 1), Source::Local) == Decode::Stored;
}

bool ExtensionModel::setBalance(int physical, const QString &text)
{
    if (!accepts(physical))
        return false;
    const auto cents = ExtCodec::centsOf(text);
    if (!cents)
        return false;
    return store(physical, {{Ext::Fore, ExtCodec::moneyText(*cents), ExtCodec::moneyText(*cents)}});
}

bool ExtensionModel::setCumulativeDeposit(int physical, qint64 cents)
{
    if (!accepts(physical))
        return false;
    const QString text = ExtCodec::moneyText(cents);
    return store(physical, {{Ext::IniFore, text, text}});
}

void ExtensionModel::setLedger(WriteLedger *ledger)
{
    if (m_ledger)
        m_ledger->disconnect(this);
    m_ledger = ledger;
    if (!ledger)
        return;
    connect(ledger, &WriteLedger::cellsChanged, this, [this](int family, int first, int last) {
        if (family != Ledger::Extensions)
            return;
        first = qMax(0, first);
        last = qMin(last, rowCount() - 1);
        if (first <= last)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
}

ExtensionModel::CellMark ExtensionModel::cellMark(int physical, Ext::Column field) const
{
    CellMark m;
    if (!m_ledger || physical < 0 || physical >= Ext::Records || field < 0 || field >= Ext::ColumnCount)
        return m;
    // The field numbers each record field is written and read under.
    static const std::array<QList<int>, Ext::ColumnCount> numbers = [] {
        std::array<QList<int>, Ext::ColumnCount> n;
        for (int f = 0; f < Ext::FieldNumbers; ++f) {
            if (const Ext::FieldInfo *info = Ext::fieldInfo(f))
                n[size_t(info->column)].append(f);
        }
        return n;
    }();
    const auto take = [&m](const WriteLedger::Cell &c) {
        if (c.mark == WriteLedger::Mark::None)
            return;
        if (m.mark == Mark::None)
            m.mark = c.mark == WriteLedger::Mark::Read ? Mark::Read : Mark::Sent;
        m.unconfirmed = m.unconfirmed || c.unconfirmed;
    };
    for (int f : numbers[size_t(field)]) {
        take(m_ledger->cell(LedgerKey{Ledger::Extensions, physical, f, QString()}));
        if (f == 14) {
            for (int slot = 0; slot < 8; ++slot)
                take(m_ledger->cell(LedgerKey{Ledger::Extensions, physical, 14, Num::dec2(slot)}));
        }
    }
    return m;
}

ExtensionModel::Mark ExtensionModel::mark(int physical, Ext::Column field) const
{
    return cellMark(physical, field).mark;
}

bool ExtensionModel::isUnconfirmed(int physical, Ext::Column field) const
{
    return cellMark(physical, field).unconfirmed;
}

int ExtensionModel::markCount(Mark mark) const
{
    if (!m_ledger)
        return 0;
    int n = 0;
    for (int p = 0; p < Ext::Records; ++p) {
        if (!m_ledger->hasOpen(Ledger::Extensions, p))
            continue;
        for (int c = 0; c < Ext::ColumnCount; ++c)
            n += cellMark(p, Ext::Column(c)).mark == mark ? 1 : 0;
    }
    return n;
}

bool ExtensionModel::setUserText(int physical, const QString &text)
{
    if (!accepts(physical))
        return false;
    const QString info = text.trimmed().left(Ext::columnInfo(Ext::Info).maxLength);
    return store(physical, {{Ext::Info, info, info}});
}

void ExtensionModel::setBusy(int physical, bool busy)
{
    if (physical < 0 || physical >= Ext::Records || m_records[size_t(physical)].busy == busy)
        return;
    m_records[size_t(physical)].busy = busy;
    Q_EMIT recordChanged(physical);
}

bool ExtensionModel::isBusy(int physical) const
{
    return record(physical).busy;
}

const ExtRecord &ExtensionModel::record(int physical) const
{
    if (physical < 0 || physical >= Ext::Records)
        return emptyRecord();
    return m_records[size_t(physical)];
}

QString ExtensionModel::flexibleNumber(int physical) const
{
    return record(physical)[Ext::Code];
}

int ExtensionModel::findByFlexible(const QString &flexible) const
{
    if (flexible.isEmpty())
        return -1;
    for (int p = 0; p < Ext::Records; ++p) {
        if (m_records[size_t(p)][Ext::Code] == flexible)
            return p;
    }
    return -1;
}

QModelIndex ExtensionModel::cell(int physical, const QString &key) const
{
    const int column = ExtGrid::columnOfKey(key);
    if (column < 0)
        return QModelIndex();
    return index(physical, column);
}

QString ExtensionModel::shownText(int physical, const QString &key) const
{
    return data(cell(physical, key)).toString();
}

bool ExtensionModel::store(int physical, const QList<ExtCodec::Change> &changes)
{
    QList<ParamStore::ColumnValue> values;
    bool codeChanged = false;
    for (const ExtCodec::Change &c : changes) {
        values.append({Ext::columnName(c.column), c.table});
        codeChanged = codeChanged || c.column == Ext::Code;
    }
    if (!ParamStore::storeRow(QLatin1String(Ext::Table), QLatin1String(Ext::KeyColumn), physical, values))
        return false;
    ExtRecord &r = m_records[size_t(physical)];
    for (const ExtCodec::Change &c : changes)
        r[c.column] = c.memory;
    showRecord(physical, codeChanged);
    return true;
}

void ExtensionModel::showRecord(int physical, bool codeChanged)
{
    // A new flexible number also changes the targets of other extensions that name it.
    if (codeChanged)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    else if (physical < rowCount())
        Q_EMIT dataChanged(index(physical, 0), index(physical, columnCount() - 1));
    Q_EMIT recordChanged(physical);
}

int ExtensionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_equipped;
}

int ExtensionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ExtGrid::columnCount();
}

QVariant ExtensionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::EditRole)
        return isUserTextColumn(index.column()) ? QVariant(m_records[size_t(index.row())][Ext::Info]) : QVariant();
    if (role != Qt::DisplayRole && role != TickRole && role != TextColorRole && role != CellMarks::BackColorRole
        && role != Qt::ToolTipRole)
        return QVariant();
    const ExtGrid::ColumnInfo &column = ExtGrid::column(index.column());
    if (column.show != ExtGrid::Show::Physical && column.show != ExtGrid::Show::Blank) {
        const CellMark m = cellMark(index.row(), column.field);
        if (m.mark != Mark::None) {
            if (role == Qt::DisplayRole)
                return m.mark == Mark::Read ? CellMarks::batchRead() : CellMarks::batchSent();
            if (role == CellMarks::BackColorRole)
                return m.unconfirmed ? QVariant(CellMarks::unconfirmedColor()) : QVariant();
            if (role == Qt::ToolTipRole)
                return m.unconfirmed ? QVariant(CellMarks::unconfirmedTip()) : QVariant();
            return role == TickRole ? QVariant(false) : QVariant();
        }
    }
    if (role == CellMarks::BackColorRole || role == Qt::ToolTipRole)
        return QVariant();
    const ExtPresentation::Cell c = ExtPresentation::cell(column, m_records[size_t(index.row())], index.row(), *this);
    if (role == TickRole)
        return c.tick;
    if (role == TextColorRole)
        return c.color.isEmpty() ? QVariant() : QVariant(c.color);
    return c.text;
}

QVariant ExtensionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString::number(section + 1)) : QVariant();
    if (section < 0 || section >= columnCount())
        return QVariant();
    const QString key = QLatin1String(ExtGrid::column(section).key);
    if (role == GridSetup::KeyRole)
        return key;
    if (role != Qt::DisplayRole)
        return QVariant();
    return GridSetup::layout(GridSetup::Ext)->header(key);
}

Qt::ItemFlags ExtensionModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && isUserTextColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ExtensionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The user text is the PC's own: an in-place edit stores it at once, nothing is sent.
    if (role != Qt::EditRole || !index.isValid() || !isUserTextColumn(index.column()))
        return false;
    return setUserText(index.row(), value.toString());
}

bool ExtensionModel::isUserTextColumn(int column)
{
    return column >= 0 && column < ExtGrid::columnCount()
           && QLatin1String(ExtGrid::column(column).key) == GridSetup::layout(GridSetup::Ext)->editableKey;
}
