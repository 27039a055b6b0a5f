#pragma once

#include "billing/tariffs/TariffRow.h"
#include "params/EditOutcome.h"

#include <QList>
#include <QVariant>

// The rules of the tariff grid as pure functions. A refusal is an EditOutcome carrying
// the message (and caption) to show; EditOutcome::nothing() lets the step go on.
namespace TariffRules {

// Before a row is added: the table holds at most 16 prefixes.
EditOutcome beforeInsert(int rowsInTable);

// Before a row is edited from a column: the name and type of a default prefix are fixed.
EditOutcome beforeEdit(const TariffRow &row, int column);

// Whether a cell may take typed text at all: the prefix, name and type of a default
// prefix never do; the hidden columns never do.
bool isEditable(const TariffRow &row, int column);

// A value typed into a column, read and checked: the new row, or the refusal. An entry
// that is not a value of the column at all (letters in a number, a sign, a prefix of more
// than 16 digits) is refused without a message.
struct FieldResult
{
    EditOutcome refusal;
    bool accepted = false;
    TariffRow row;
};
FieldResult setField(const TariffRow &row, int column, const QVariant &value);

// A prefix that other rows already have (count of them, from the table).
EditOutcome duplicatePrefix(int othersWithPrefix);

// Saving an edited row. The state follows what changed: a new row is 1; a row in state 0
// stays 0 when only its name changed (the name is the PC's own) and becomes 1 for any
// other change; rows in states 1-3 keep their state. `columns` are the columns to write.
struct PostResult
{
    EditOutcome refusal;  // an empty prefix; the edit is then abandoned
    bool abandon = false; // the refusal ends the edit
    TariffRow row;        // trimmed prefix, the state to store
    QList<int> columns;   // the changed columns (every column for a new row)
};
PostResult beforePost(const TariffRow &original, const TariffRow &edited, bool inserting);

// "删除": a default prefix is refused; otherwise the question to ask.
EditOutcome beforeDelete(const TariffRow &row);
QString deleteQuestion(const TariffRow &row);

// The texts of the page's refusals.
QString databaseError(); // "操作出现异常！"

// "费率下传" found rows it cannot send: one line each, "字头0755（深圳）：首次费率超出0.00～255.99"
// (a row without a prefix names itself by its name, or its key), and the message that
// lists them.
QString unencodableLine(const TariffRow &row, const QString &problem);
QString unencodableText(const QStringList &lines);

// The operation-log texts of a write the exchange confirmed:
// "费率下传=>字头0755：国内长途1，首次60秒0.50，计次60秒0.30，手续费0.00，附加费0.00，附加0%",
// and of a deletion it confirmed: "删除费率字头=>0755".
QString writeLogText(const TariffCodec::Record &record);
QString deleteLogText(const QString &prefix);

} // namespace TariffRules
