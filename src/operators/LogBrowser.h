#pragma once

#include "operators/LogTableModel.h"
#include "operators/OperationLogQuery.h"

#include <QObject>
#include <QStringList>

#include <optional>

// What the log page does, without its widgets: the lists of its filter bar, the query
// into the grid's model and the deletion of old entries with its questions and messages.
class LogBrowser : public QObject
{
    Q_OBJECT
public:
    explicit LogBrowser(QObject *parent = nullptr);

    LogTableModel *model() { return &m_model; }

    // The first and last day shown when the page opens: yesterday and today.
    static QDate defaultFirstDay(const QDate &today) { return today.addDays(-1); }
    static QDate defaultLastDay(const QDate &today) { return today; }

    // Entering the page: fills the kind list and the operator list.
    void enter();
    const QList<LogKind> &kinds() const { return m_kinds; }
    const QStringList &operatorNames() const { return m_operatorNames; }

    // "查询": runs the filter's query into the model. Shows the refusal of a bad range or
    // a missing operator; false when nothing was run.
    bool find(const LogFilter &filter);

    // "删除": asks for the day count and a confirmation, deletes the entries older than
    // that many days before now, and logs the deletion (also after a failed delete).
    // The grid is refreshed with the last query. False when nothing was deleted.
    bool deleteOld(const QDateTime &now);

private:
    LogTableModel m_model;
    QList<LogKind> m_kinds;
    QStringList m_operatorNames;
    std::optional<LogFilter> m_lastFilter;
};

namespace LogTexts {
inline QString badRange() { return QStringLiteral("查询的起始时间必须小于截止时间!"); }
inline QString chooseOperator() { return QStringLiteral("请先选择操作员！"); }
inline QString queryFailed() { return QStringLiteral("查询操作日志失败!"); }
inline QString askDays() { return QStringLiteral("请输入要删除多少天以前的记录"); }
inline QString badDays() { return QStringLiteral("请输入0到36500之间的整数天数!"); }
inline QString confirmDelete() { return QStringLiteral("确实要删除这些记录吗?"); }
inline QString deleteFailed() { return QStringLiteral("删除操作日志失败!"); }
inline QString deleted(int days) { return QStringLiteral("删除") + QString::number(days) + QStringLiteral("天以前的工作日志"); }
} // namespace LogTexts
