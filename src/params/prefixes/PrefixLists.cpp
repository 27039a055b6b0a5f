/*
 * Keeps the numbers of every prefix class in memory slots that follow their database tables, and
 * serves the class on show as a list model. Decoded add, delete and list messages become
 * PrefixCodec changes that pass through apply(). apply() dispatches to addNumber, removeNumber,
 * setPosition or ClearHeadClass. Each of these writes the table first and, only on success,
 * updates m_slots and calls refresh, which updates the view and emits classChanged.
 * LoadHeadNumbers rebuilds every class from its table: the list classes from HeadNumber, and
 * AbbreviatedClass and ForwardingClass per position from their own tables.
 */
#include "params/prefixes/PrefixLists.h"

#include "core/Database.h"
#include "core/TextHelpers.h"
#include "core/UpdateField.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <functional>

using PrefixCodec::Change;

namespace {

const QString kListTable = QStringLiteral("HeadNumber");
// The key column of both positional tables. Position p is the row CsIndex p + 1.
const QString kKey = QStringLiteral("CsIndex");

// The table and column of a positional class.
QString positionTable(int cls)
{
    // AbbreviatedClass uses HeadDisplace and any other class CallTrans. The callers here pass only
    // positional classes.
    return cls == PrefixCodec::AbbreviatedClass ? QStringLiteral("HeadDisplace") : QStringLiteral("CallTrans");
}

QString positionColumn(int cls)
{
    return cls == PrefixCodec::AbbreviatedClass ? QStringLiteral("CsDisplaceNumber") : QStringLiteral("CsCallTrans");
}

QString typeText(int cls)
{
    // The class goes to CsHeadType as decimal text, so class 3 becomes "3".
    return QString::number(cls);
}

// Runs the statements as one unit: all of them take effect or none. A savepoint works
// inside and outside a transaction of the caller.
bool together(const std::function<bool(QSqlQuery &)> &statements)
{
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SAVEPOINT prefix_change")))
        return false;
    bool ok = statements(q);
    if (!ok)
        qWarning("prefixes: %s", qPrintable(q.lastError().text()));
    // The release commits the statements into whatever transaction encloses them. If the
    // statements fail, or the release fails, the code rolls back to the savepoint and then
    // releases it, so an enclosing transaction goes on with none of the statements applied.
    if (ok)
        ok = q.exec(QStringLiteral("RELEASE SAVEPOINT prefix_change"));
    if (!ok) {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT prefix_change"));
        q.exec(QStringLiteral("RELEASE SAVEPOINT prefix_change"));
    }
    return ok;
}

bool clearStatements(QSqlQuery &q, int cls)
{
    if (cls == PrefixCodec::AllClasses) {
        // All classes: both positional tables are blanked, then every HeadNumber row is deleted.
        // Short-circuiting stops at the first failure, so together() rolls back all of it.
        return clearStatements(q, PrefixCodec::AbbreviatedClass) && clearStatements(q, PrefixCodec::ForwardingClass)
               && q.exec(QStringLiteral("DELETE FROM HeadNumber"));
    }
    if (PrefixCodec::isPositional(cls)) {
        // Table and column names are the constants above.
        return q.exec(QStringLiteral("UPDATE %1 SET %2 = ' '").arg(positionTable(cls), positionColumn(cls)));
    }
    q.prepare(QStringLiteral("DELETE FROM HeadNumber WHERE CsHeadType = ?"));
    q.addBindValue(typeText(cls));
    return q.exec();
}

} // namespace

PrefixLists::PrefixLists(QObject *parent)
    : QAbstractListModel(parent)
{
    // Each class gets capacity(cls) empty texts. removeNumber pads a list back to this size, so a
    // slot list keeps its length.
    for (int cls = 0; cls < PrefixCodec::ClassCount; ++cls)
        m_slots[size_t(cls)] = QStringList(PrefixCodec::capacity(cls), QString());
}

bool PrefixLists::LoadHeadNumbers()
{
    // One reset covers the whole reload, so the view never sees half-filled slots.
    beginResetModel();
    bool allRead = true;
    for (int cls = 0; cls < PrefixCodec::ClassCount; ++cls)
        emptySlots(cls);

    // Classes below AbbreviatedClass are the packed list classes stored in HeadNumber.
    for (int cls = 0; cls < PrefixCodec::AbbreviatedClass; ++cls) {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("SELECT CsNumber FROM HeadNumber WHERE CsHeadType = ? ORDER BY CsId"));
        q.addBindValue(typeText(cls));
        if (!q.exec()) {
            qWarning("LoadHeadNumbers: class %d: %s", cls, qPrintable(q.lastError().text()));
            allRead = false;
            continue;
        }
        QStringList &held = m_slots[size_t(cls)];
        int next = 0;
        // Reading stops when the slots are full, so extra rows are dropped. Blank numbers are
        // skipped, which keeps the slots packed. Numbers are cut to NumberWidth.
        while (next < held.size() && q.next()) {
            const QString number = q.value(0).toString().trimmed().left(PrefixCodec::NumberWidth);
            if (!number.isEmpty())
                held[next++] = number;
        }
    }

    // Row CsIndex 1 fills slot 0. Rows whose index falls outside 1 to capacity are ignored.
    for (const int cls : {PrefixCodec::AbbreviatedClass, PrefixCodec::ForwardingClass}) {
        QSqlQuery q(Db::switchDb());
        if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(kKey, positionColumn(cls), positionTable(cls)))) {
            qWarning("LoadHeadNumbers: class %d: %s", cls, qPrintable(q.lastError().text()));
            allRead = false;
            continue;
        }
        QStringList &held = m_slots[size_t(cls)];
        while (q.next()) {
            const int position = q.value(0).toInt() - 1;
            if (position >= 0 && position < held.size())
                held[position] = q.value(1).toString().trimmed().left(PrefixCodec::NumberWidth);
        }
    }
    endResetModel();
    // Listeners learn that every class may have changed.
    Q_EMIT classChanged(PrefixCodec::AllClasses);
    return allRead;
}

Decode PrefixLists::DecodeHeadAdd(int subCode, const QString &payload)
{
    const auto change = PrefixCodec::decodeAdd(subCode, payload);
    if (!change)
        return Decode::Rejected;
    // apply() returning false covers both a change that does nothing and a table that refused, so
    // both come back as Ignored.
    return apply(*change) ? Decode::Stored : Decode::Ignored;
}

Decode PrefixLists::DecodeHeadDelete(int subCode, const QString &payload)
{
    const auto change = PrefixCodec::decodeDelete(subCode, payload);
    if (!change)
        return Decode::Rejected;
    return apply(*change) ? Decode::Stored : Decode::Ignored;
}

Decode PrefixLists::DecodeHeadList(int subCode, const QString &payload)
{
    bool rejected = false;
    bool stored = false;
    // apply() is called first, so the || cannot skip it: every change is applied even once one has
    // been stored. A rejected number in the list outweighs any stored change in the result.
    for (const Change &change : PrefixCodec::decodeList(subCode, payload, &rejected))
        stored = apply(change) || stored;
    if (rejected)
        return Decode::Rejected;
    return stored ? Decode::Stored : Decode::Ignored;
}

bool PrefixLists::apply(const Change &change)
{
    switch (change.kind) {
    case Change::Kind::Add:
        return addNumber(change.cls, change.number);
    case Change::Kind::Remove:
        return removeNumber(change.cls, change.number);
    case Change::Kind::SetPosition:
        return setPosition(change.cls, change.position, change.number);
    case Change::Kind::ClearClass:
        // A class clear checks its class. ClearAll passes AllClasses, which ClearHeadClass
        // accepts.
        return PrefixCodec::isValidClass(change.cls) && ClearHeadClass(change.cls);
    case Change::Kind::ClearAll:
        return ClearHeadClass(PrefixCodec::AllClasses);
    }
    return false;
}

bool PrefixLists::addNumber(int cls, const QString &number)
{
    // Positional classes change only through setPosition.
    if (!PrefixCodec::isValidClass(cls) || PrefixCodec::isPositional(cls) || number.isEmpty())
        return false;
    // Every slot is looked at: the same number is never held twice.
    if (holds(cls, number) || isFull(cls))
        return false;
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("INSERT INTO HeadNumber (CsHeadType, CsNumber) VALUES (?, ?)"));
    q.addBindValue(typeText(cls));
    q.addBindValue(number);
    if (!q.exec()) {
        qWarning("prefixes: adding %s to class %d: %s", qPrintable(number), cls, qPrintable(q.lastError().text()));
        return false;
    }
    QStringList &held = m_slots[size_t(cls)];
    // The first free slot must exist, because isFull was false. Packing puts it right after the
    // held numbers.
    held[held.indexOf(QString())] = number;
    refresh(cls);
    return true;
}

bool PrefixLists::removeNumber(int cls, const QString &number)
{
    if (!PrefixCodec::isValidClass(cls) || PrefixCodec::isPositional(cls) || number.isEmpty())
        return false;
    // No holds() check is made: the delete runs even for a number not held, and still returns
    // true.
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("DELETE FROM HeadNumber WHERE CsHeadType = ? AND CsNumber = ?"));
    q.addBindValue(typeText(cls));
    q.addBindValue(number);
    if (!q.exec()) {
        qWarning("prefixes: deleting %s from class %d: %s", qPrintable(number), cls, qPrintable(q.lastError().text()));
        return false;
    }
    // The rows are gone; the slots close up behind the number, keeping the table's order.
    QStringList &held = m_slots[size_t(cls)];
    // Capacity 4 holding A,B,C,"": removing B gives A,C,"", padded back to A,C,"","". Only an
    // actual removal refreshes the view.
    if (held.removeAll(number) > 0) {
        while (held.size() < PrefixCodec::capacity(cls))
            held.append(QString());
        refresh(cls);
    }
    return true;
}

bool PrefixLists::setPosition(int cls, int position, const QString &number)
{
    if (!PrefixCodec::isPositional(cls) || position < 0 || position >= PrefixCodec::capacity(cls))
        return false;
    // The table row is position + 1 keyed by CsIndex. Memory keeps at most NumberWidth characters,
    // as LoadHeadNumbers would read back.
    if (!UpdateField(positionColumn(cls), positionTable(cls), number, position + 1, kKey))
        return false;
    m_slots[size_t(cls)][position] = number.left(PrefixCodec::NumberWidth);
    refresh(cls, position);
    return true;
}

bool PrefixLists::ClearHeadClass(int cls)
{
    if (cls != PrefixCodec::AllClasses && !PrefixCodec::isValidClass(cls))
        return false;
    // The table statements run under one savepoint. Memory is emptied only after they took effect.
    if (!together([cls](QSqlQuery &q) { return clearStatements(q, cls); }))
        return false;
    if (cls == PrefixCodec::AllClasses) {
        for (int c = 0; c < PrefixCodec::ClassCount; ++c)
            emptySlots(c);
    } else {
        emptySlots(cls);
    }
    // With AllClasses, refresh updates the view whatever class is on show.
    refresh(cls);
    return true;
}

void PrefixLists::emptySlots(int cls)
{
    m_slots[size_t(cls)].fill(QString());
}

void PrefixLists::refresh(int cls, int position)
{
    // Only a change that touches the shown class reaches the view. A list class can change its row
    // count, so it gets a reset. Positional classes have fixed rows, so they get dataChanged: one
    // row for a position (position 0 is row 2, after HeaderLines) or every position row.
    if (cls == PrefixCodec::AllClasses || cls == m_shown) {
        if (!PrefixCodec::isPositional(m_shown)) {
            beginResetModel();
            endResetModel();
        } else if (position >= 0) {
            const QModelIndex line = index(HeaderLines + position);
            Q_EMIT dataChanged(line, line);
        } else {
            Q_EMIT dataChanged(index(HeaderLines), index(rowCount() - 1));
        }
    }
    // classChanged is emitted for every change, shown or not.
    Q_EMIT classChanged(cls);
}

void PrefixLists::ShowHeadList(int cls)
{
    if (!PrefixCodec::isValidClass(cls))
        return;
    beginResetModel();
    // A reset is needed because the row count differs from class to class.
    m_shown = cls;
    endResetModel();
}

QStringList PrefixLists::slotTexts(int cls) const
{
    return PrefixCodec::isValidClass(cls) ? m_slots[size_t(cls)] : QStringList();
}

QStringList PrefixLists::numbers(int cls) const
{
    if (!PrefixCodec::isValidClass(cls))
        return {};
    // Positional classes return every position, empty ones included, so the index equals the
    // position.
    if (PrefixCodec::isPositional(cls))
        return m_slots[size_t(cls)];
    QStringList filled;
    for (const QString &s : m_slots[size_t(cls)]) {
        if (!s.isEmpty())
            filled.append(s);
    }
    return filled;
}

QString PrefixLists::numberAt(int cls, int position) const
{
    if (!PrefixCodec::isPositional(cls) || position < 0 || position >= PrefixCodec::capacity(cls))
        return {};
    return m_slots[size_t(cls)].at(position);
}

bool PrefixLists::holds(int cls, const QString &number) const
{
    return PrefixCodec::isValidClass(cls) && !number.isEmpty() && m_slots[size_t(cls)].contains(number);
}

bool PrefixLists::isFull(int cls) const
{
    return PrefixCodec::isValidClass(cls) && !m_slots[size_t(cls)].contains(QString());
}

QStringList PrefixLists::lines(int cls) const
{
    if (!PrefixCodec::isPositional(cls))
        return numbers(cls);
    QStringList out;
    // These two lines are the HeaderLines above the positions. Each position line is two blanks,
    // Num::dec2(p + 1), four blanks and the number, so position 0 appears as group 1.
    out.append(cls == PrefixCodec::AbbreviatedClass ? QStringLiteral(" 组号  替换号码") : QStringLiteral(" 组号  转移号码"));
    out.append(QString(39, QLatin1Char('-')));
    const QStringList &held = m_slots[size_t(cls)];
    for (int p = 0; p < held.size(); ++p)
        out.append(QStringLiteral("  ") + Num::dec2(p + 1) + QStringLiteral("    ") + held.at(p));
    return out;
}

int PrefixLists::positionOfLine(int cls, int line)
{
    if (!PrefixCodec::isPositional(cls))
        return -1;
    const int position = line - HeaderLines;
    return position >= 0 && position < PrefixCodec::capacity(cls) ? position : -1;
}

QString PrefixLists::numberOfLine(int cls, int line) const
{
    if (PrefixCodec::isPositional(cls))
        return numberAt(cls, positionOfLine(cls, line));
    // For list classes the line indexes the filled numbers. value() gives empty past the end.
    return numbers(cls).value(line).trimmed();
}

int PrefixLists::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Positional classes show the header lines plus one row per position. List classes show one
    // row per held number.
    return PrefixCodec::isPositional(m_shown) ? HeaderLines + PrefixCodec::capacity(m_shown)
                                              : int(numbers(m_shown).size());
}

QVariant PrefixLists::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // The row's text comes from the whole line list, rebuilt on each call.
    return lines(m_shown).value(index.row());
}
