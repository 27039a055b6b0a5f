/*
 * Connects the exchange's tariff messages, the grid model and the operator's buttons to the
 * PabxFee table through TariffTable, TariffRules and TariffCodec. An incoming 72 or 74 record
 * changes the table first, then the model reloads; if m_awaited holds a matching write or delete,
 * it is confirmed and one log row is written. Each operator action checks the right, asks
 * TariffRules, stores through TariffTable and reloads the model. Only one row is edited at a time,
 * so adding or editing another row first saves the current one and stops if that save is refused.
 * writeAll registers each expected answer in m_awaited and then sends its command.
 */
#include "billing/tariffs/TariffFamily.h"

#include "billing/tariffs/TariffRules.h"
#include "billing/tariffs/TariffTable.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "operators/OperationLog.h"
#include "params/ParamRights.h"

#include <QtDebug>

namespace {

// What an answer confirms: a write of the prefix carrying the record, or its deletion.
QString writeKey(const QString &prefix)
{
    // Writes and deletes get separate keys, so prefix "8" gives "72:8" and "74:8" and a deletion
    // answer cannot confirm a pending write.
    return QStringLiteral("72:") + prefix;
}

QString deleteKey(const QString &prefix)
{
    return QStringLiteral("74:") + prefix;
}

// Only a refusing outcome is shown; an empty caption falls back to the application title.
void show(const EditOutcome &outcome)
{
    if (outcome.refuses())
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
}

} // namespace

TariffFamily::TariffFamily(QObject *parent)
    : QObject(parent)
{
    // Values typed into the grid come back through setField, so each one passes the rights check
    // and TariffRules before the row takes it.
    m_model.setFieldEditor([this](int row, int column, const QVariant &value) { return setField(row, column, value); });
}

void TariffFamily::registerHandlers(MessageRouter &router)
{
    // Both codes go to one handler, which branches on the code it is passed.
    router.setDecoder(0x72, [this](int code, const QString &text) { return handleRecord(code, text); });
    router.setDecoder(0x74, [this](int code, const QString &text) { return handleRecord(code, text); });
}

bool TariffFamily::load()
{
    return m_model.reload();
}

Decode TariffFamily::handleRecord(int code, const QString &text)
{
    // Other codes are rejected outright, so a misrouted message changes nothing.
    if (code != 0x72 && code != 0x74)
        return Decode::Rejected;
    const auto record = TariffCodec::decode(text);
    if (!record)
        return Decode::Rejected;
    if (code == 0x72) {
        // If the table does not apply a reported write, the result is Ignored: no reload happens
        // and no write is confirmed.
        if (!TariffTable::applyReported(*record))
            return Decode::Ignored;
    } else if (TariffTable::applyDeleted(record->prefix) != TariffTable::DeleteResult::Deleted) {
        return Decode::Ignored;
    }
    // Reloading before confirming means the grid already shows the exchange's values when the log
    // row is written.
    m_model.reload();
    // The decoded record is encoded again so it matches the string writeAll stored with expect();
    // the exchange's spelling of equal values does not matter.
    const QString sent = TariffCodec::encode(*record);
    // Only an answer with a pending expectation is logged. Reports that follow readAll have no
    // expectation, so they leave no log row, yet they still return Stored.
    if (code == 0x72 && m_awaited.confirm(writeKey(record->prefix), sent))
        WriteLog(ParamRights::Tariffs, 0, 1, 0.0, QString(), TariffCodec::writeCommand(sent),
                 TariffRules::writeLogText(*record), LogKinds::NoIndex);
    else if (code == 0x74 && m_awaited.confirm(deleteKey(record->prefix), QString()))
        WriteLog(ParamRights::Tariffs, 0, 3, 0.0, QString(), TariffCodec::deleteCommand(sent),
                 TariffRules::deleteLogText(record->prefix), LogKinds::NoIndex);
    // Stored is returned whether or not a pending write was confirmed; only the table change
    // decides the result.
    return Decode::Stored;
}

bool TariffFamily::allowed() const
{
    // On refusal the no-right message is shown here, so callers only return.
    if (HasRight(ParamRights::Tariffs))
        return true;
    ShowNoRight();
    return false;
}

bool TariffFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void TariffFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

// remove and undo use this so they find the table row by the stored prefix, not by a prefix typed
// into an unsaved edit.
TariffRow TariffFamily::storedRow(int row) const
{
    // The row being edited shows the typed values; the table still holds the others.
    if (row == m_model.editingRow() && !m_model.isInserting())
        return m_model.editOriginal();
    return m_model.row(row);
}

void TariffFamily::failed()
{
    ShowMessage(TariffRules::databaseError(), AppInfo::title(), Prompter::Icon::Warning);
}

void TariffFamily::readAll()
{
    if (!allowed())
        return;
    // Every row is marked before the command goes out, and the model reloads even without the
    // link, so the grid shows the marking either way.
    if (!TariffTable::markAllUnconfirmed()) {
        failed();
        return;
    }
    m_model.reload();
    if (linkUp())
        send(TariffCodec::readAllCommand());
}

void TariffFamily::writeAll()
{
    // Without the link nothing is sent and the operator is not told.
    if (!allowed() || !linkUp())
        return;
    // An empty result means a database error, not an empty table.
    const auto rows = TariffTable::pending();
    if (!rows) {
        failed();
        return;
    }
    QStringList refused;
    for (const TariffRow &row : *rows) {
        const TariffCodec::Record r = row.record();
        // The problem is checked before encoding because encode returns an empty record whenever
        // encodeProblem names a reason.
        const QString problem = TariffCodec::encodeProblem(r);
        if (!problem.isEmpty()) {
            qWarning("Tariff row %d cannot be written: prefix \"%s\": %s", row.csIndex, qPrintable(row.headStr),
                     qPrintable(problem));
            refused.append(TariffRules::unencodableLine(row, problem));
            continue;
        }
        const QString record = TariffCodec::encode(r);
        if (row.state == TariffRow::ToDelete) {
            // A delete expects an empty value, matching the empty value handleRecord passes to
            // confirm() for code 0x74.
            m_awaited.expect(deleteKey(r.prefix), QString());
            send(TariffCodec::deleteCommand(record));
        } else {
            // The expectation is registered before the send, so an answer that arrives at once
            // still finds it.
            m_awaited.expect(writeKey(r.prefix), record);
            send(TariffCodec::writeCommand(record));
        }
    }
    // Rows that cannot be encoded are reported once, after every other row has been sent.
    if (!refused.isEmpty())
        ShowMessage(TariffRules::unencodableText(refused), AppInfo::title(), Prompter::Icon::Warning);
}

void TariffFamily::add()
{
    if (!allowed())
        return;
    // A second add while a new row is open does nothing.
    if (m_model.isInserting())
        return;
    if (m_model.isEditing()) {
        save();
        // If the save was refused the edit is still open; the new row is not started, so the typed
        // values are not lost.
        if (m_model.isEditing())
            return;
    }
    const int rows = TariffTable::count();
    // A negative count signals a database error.
    if (rows < 0) {
        failed();
        return;
    }
    // TariffRules decides from the current row count whether another row may be added.
    const EditOutcome full = TariffRules::beforeInsert(rows);
    if (full.refuses()) {
        show(full);
        return;
    }
    m_model.beginInsert(TariffRow::fresh());
}

void TariffFamily::edit(int row, int column)
{
    if (!allowed())
        return;
    // Asking to edit the row already under edit is a no-op.
    if (row < 0 || row >= m_model.rowCount() || row == m_model.editingRow())
        return;
    // The refusal is checked before the current edit is saved, so a refused cell does not end an
    // unrelated edit.
    const EditOutcome refusal = TariffRules::beforeEdit(m_model.row(row), column);
    if (refusal.refuses()) {
        show(refusal);
        return;
    }
    if (m_model.isEditing()) {
        save();
        if (m_model.isEditing())
            return;
    }
    m_model.beginEdit(row);
}

bool TariffFamily::setField(int row, int column, const QVariant &value)
{
    if (!allowed())
        return false;
    if (row < 0 || row >= m_model.rowCount())
        return false;
    // Typing into a row that is not under edit starts an edit there. That may first save another
    // row and reload, so the row is found again by its csIndex.
    if (row != m_model.editingRow()) {
        const TariffRow shownRow = m_model.row(row);
        edit(row, column);
        // The row may have moved when another row was saved first.
        const int now = m_model.rowOfIndex(shownRow.csIndex);
        if (!m_model.isEditing() || m_model.editingRow() != now)
            return false;
        row = now;
    }
    // TariffRules returns the changed row; the edit buffer stays untouched until every check below
    // passes.
    const TariffRules::FieldResult result = TariffRules::setField(m_model.editBuffer(), column, value);
    if (!result.accepted) {
        show(result.refusal);
        return false;
    }
    // The duplicate check runs only when the prefix actually changed to a non-empty value; the
    // row's own stored index is excluded from the count.
    if (column == TariffColumns::HeadStr && result.row.headStr != m_model.editBuffer().headStr
        && !result.row.headStr.isEmpty()) {
        const int others = TariffTable::countPrefix(result.row.headStr, m_model.editOriginal().csIndex);
        if (others < 0) {
            failed();
            return false;
        }
        const EditOutcome duplicate = TariffRules::duplicatePrefix(others);
        if (duplicate.refuses()) {
            show(duplicate);
            return false;
        }
    }
    m_model.setEditBuffer(result.row);
    return true;
}

// The refusal, the abandon flag, the changed columns and the row to store all come from
// TariffRules::beforePost.
void TariffFamily::save()
{
    if (!allowed() || !m_model.isEditing())
        return;
    const bool inserting = m_model.isInserting();
    const TariffRules::PostResult post =
        TariffRules::beforePost(m_model.editOriginal(), m_model.editBuffer(), inserting);
    if (post.refusal.refuses()) {
        show(post.refusal);
        // Some refusals also end the edit, which drops the typed values.
        if (post.abandon)
            m_model.cancelEdit();
        return;
    }
    if (post.columns.contains(TariffColumns::HeadStr)) {
        // Another row may have taken the prefix since it was typed (a message of the
        // exchange); the prefix stays unique.
        const int others = TariffTable::countPrefix(post.row.headStr, post.row.csIndex);
        if (others != 0) {
            // A negative count is a database error; a positive count means another row already
            // holds the prefix.
            if (others < 0)
                failed();
            else
                show(TariffRules::duplicatePrefix(others));
            return;
        }
    }
    if (inserting) {
        if (!TariffTable::insert(post.row)) {
            failed();
            return;
        }
    } else if (!post.columns.isEmpty() && !TariffTable::update(post.row, post.columns)) {
        failed();
        return;
    }
    // The edit ends before the reload so the reload does not carry the old buffer forward.
    m_model.cancelEdit();
    m_model.reload();
}

void TariffFamily::cancel()
{
    if (!allowed())
        return;
    m_model.cancelEdit();
}

void TariffFamily::remove(int row)
{
    if (!allowed())
        return;
    if (row < 0 || row >= m_model.rowCount())
        return;
    if (m_model.isInserting() && row == m_model.editingRow()) {
        m_model.cancelEdit(); // never stored: nothing to delete in the exchange
        return;
    }
    const TariffRow target = storedRow(row);
    const EditOutcome refusal = TariffRules::beforeDelete(target);
    if (refusal.refuses()) {
        show(refusal);
        return;
    }
    // The question is only asked once TariffRules allows the delete; Cancel leaves everything as
    // it was.
    if (!Prompter::instance().message(TariffRules::deleteQuestion(target), AppInfo::title(),
                                      Prompter::Icon::Question, Prompter::Buttons::OkCancel, true))
        return;
    // An open edit of this row is dropped before it is marked, so its typed values do not survive
    // the reload.
    if (row == m_model.editingRow())
        m_model.cancelEdit();
    // The row is only marked ToDelete here. writeAll then sends 74, and the table row goes once
    // handleRecord's applyDeleted reports Deleted.
    if (!TariffTable::setStateOfPrefix(target.headStr, TariffRow::ToDelete)) {
        failed();
        return;
    }
    m_model.reload();
}

void TariffFamily::undo(int row)
{
    if (!allowed())
        return;
    if (row < 0 || row >= m_model.rowCount() || (m_model.isInserting() && row == m_model.editingRow()))
        return;
    const TariffRow target = storedRow(row);
    // A row already InStep needs no change, so no database write is made.
    if (target.state == TariffRow::InStep)
        return;
    if (!TariffTable::setStateOfPrefix(target.headStr, TariffRow::InStep)) {
        failed();
        return;
    }
    m_model.reload();
}
