#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <atomic>

// Naming the destination of a called number from the destination table (Dest of the
// parameter database): the longest csPre that is a prefix of the number wins.

struct Destination
{
    QString name;      // csDest, cut to DestinationNameBytes bytes of GB18030
    int callClass = 5; // csType
    QString prefix;    // the csPre that matched; empty when none did
};

inline constexpr int DestinationNameBytes = 16;

// The longest called number the lookup considers (the record's called-number field); a
// longer number is looked up by its first MaxDialledLength characters.
inline constexpr int MaxDialledLength = 24;

// The lookup on one connection to the parameter database. The finder keeps the table in
// memory, keyed by prefix, and reads it again when this process has changed it since
// (DestinationTableChanged()), so a long-lived finder such as the call-record writer's
// costs one hash probe per prefix length instead of a query per record. Use it on the
// thread that opened the connection.
class DestinationFinder
{
public:
    explicit DestinationFinder(const QSqlDatabase &db);

    // The destination of a called number, its kind letter ("A", "B", ...) still in front,
    // so that the prefixes that begin with a letter match. Among rows with the same prefix
    // the first one (lowest CsId) counts. No match or an empty number give "市话", class 5;
    // so does a table that cannot be read, with ok (when given) set to false.
    Destination find(const QString &dialled, bool *ok = nullptr);

    // Lets go of what it holds of the connection (before the connection is closed).
    void finish();

private:
    bool load();
    void failed(bool *ok);

    QSqlDatabase m_db;
    QHash<QString, Destination> m_byPrefix; // name already cut to DestinationNameBytes
    int m_longest = 0;                      // longest prefix held
    quint64 m_generation = 0;               // DestinationTableGeneration() of what is held
    bool m_loaded = false;
    QString m_error;
    bool m_failing = false; // warned once until a lookup works again
};

// Every write to Dest in this process (the destination family: edits, deletions, the
// import) calls DestinationTableChanged() once it is committed; finders read the table
// again on their next lookup.
void DestinationTableChanged();
quint64 DestinationTableGeneration();

// The same lookup on the parameter database of the window's thread, prepared for the call.
Destination LookupDestination(const QString &dialled);

// The default destination when no prefix matches.
Destination LocalDestination();

// The longest start of text whose GB18030 encoding takes at most maxBytes bytes; a
// character is never cut in half (a Chinese character takes two bytes, some four).
QString CutToGbBytes(const QString &text, int maxBytes);
