/*
 * Drives the operation-log page. enter loads the kind and operator lists, and find runs a filtered
 * query into the table model and remembers the filter. deleteOld prunes old entries, logs the
 * pruning and runs the remembered filter again. Each refusal or failure is shown with ShowText
 * before false is returned.
 */
#include "operators/LogBrowser.h"

#include "core/Dialogs.h"
#include "operators/OperationLog.h"
#include "operators/OperatorTable.h"
#include "core/TextHelpers.h"

LogBrowser::LogBrowser(QObject *parent) : QObject(parent)
{
}

void LogBrowser::enter()
{
    // Reloaded on each entry, so kinds and operators added since the last visit appear.
    m_kinds = OperationLogQuery::loadKinds();
    m_operatorNames = OperatorTable::listedNames();
}

bool LogBrowser::find(const LogFilter &filter)
{
    QList<LogEntry> rows;
    switch (OperationLogQuery::query(filter, rows)) {
    case OperationLogQuery::Outcome::Ok:
        m_model.setEntries(rows);
        // The filter is kept only on success; a refused or failed query leaves the earlier filter
        // and rows in place.
        m_lastFilter = filter;
        return true;
    case OperationLogQuery::Outcome::NoOperator:
        ShowText(LogTexts::chooseOperator());
        return false;
    case OperationLogQuery::Outcome::BadRange:
        ShowText(LogTexts::badRange());
        return false;
    case OperationLogQuery::Outcome::DatabaseError:
        ShowText(LogTexts::queryFailed());
        return false;
    }
    // Reached only for an outcome outside the four handled ones.
    return false;
}

bool LogBrowser::deleteOld(const QDateTime &now)
{
    QString answer;
    // Cancelling the question ends here without a message.
    if (!InputText(QString(), LogTexts::askDays(), QString(), answer))
        return false;
    const std::optional<qint64> days = Num::dec(answer.trimmed());
    // Text that is not a decimal number, or a number outside 0 to MaxPruneDays, is refused.
    if (!days || *days < 0 || *days > OperationLogQuery::MaxPruneDays) {
        ShowText(LogTexts::badDays());
        return false;
    }
    if (!AskOkCancel(LogTexts::confirmDelete()))
        return false;

    const int n = int(*days);
    const bool deleted = OperationLogQuery::deleteOlderThan(n, now);
    if (!deleted)
        ShowText(LogTexts::deleteFailed());
    // Written whether or not the delete worked, with amount 0.
    WriteLogAt(now, LogKinds::LogPruning, 0, 2, 0.0, QString(), QString(), LogTexts::deleted(n), LogKinds::NoIndex);

    // Without an earlier successful query the grid is left alone; a failed refresh is not
    // reported.
    if (m_lastFilter) {
        QList<LogEntry> rows;
        if (OperationLogQuery::query(*m_lastFilter, rows) == OperationLogQuery::Outcome::Ok)
            m_model.setEntries(rows);
    }
    return deleted;
}
