#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Reading and pruning the operation log (table Log). Every value a user types is bound;
// the text filters match their text literally at the start of the column.

// One kind of log entry: a UserRight row whose name the log shows for entries with lb = key.
struct LogKind
{
    int key = 0;
    QString name;
    QString nameEng;
};

// The filter bar of the log page.
struct LogFilter
{
    QDate firstDay;
    QDate lastDay;
    QString op;               // operator name (beginning), required
    std::optional<int> kind;  // UserKey of the kind; no restriction when empty
    QString code;             // extension or account number (beginning); none when empty
};

// One row of the log, with the name of its kind.
struct LogEntry
{
    qint64 id = 0;
    QString indate;
    QString op;
    QString pcname;
    int kind = 0;
    QString kindName;
    int subKind = 0;
    int state = 0;
    int index = 1000;
    QString description;
    QString command;
    QString code;
    double amount = 0.0;
};

namespace OperationLogQuery {

// At most this many kinds are listed.
inline constexpr int MaxKinds = 26;
// The largest day count accepted for pruning (about a hundred years).
inline constexpr int MaxPruneDays = 36500;

// The kinds of the log: UserRight rows above 60 that are items (not headings or attributes),
// and the rows of group "L", in UserKey order, at most MaxKinds.
QList<LogKind> loadKinds(bool *ok = nullptr);

// A LIKE pattern matching every text that begins with `text` taken literally: "\", "%"
// and "_" are escaped with "\" (the statements use ESCAPE '\').
QString likePrefix(const QString &text);

// The two bounds of a query as stored date-time texts: the start of the first day and the
// start of the day after the last day.
QString firstBound(const QDate &firstDay);
QString endBound(const QDate &lastDay);

enum class Outcome { Ok, NoOperator, BadRange, DatabaseError };

// Runs the query of the filter: entries of the operator (beginning of op), from the start
// of the first day up to (not including) the start of the day after the last, of the kind
// and the code (beginning) when given; ordered by time. rows is replaced only on Ok.
Outcome query(const LogFilter &filter, QList<LogEntry> &rows);

// Deletes the entries written before now minus `days` days. False on a database error
// or a day count outside 0..MaxPruneDays.
bool deleteOlderThan(int days, const QDateTime &now);

} // namespace OperationLogQuery
