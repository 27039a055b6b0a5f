#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <optional>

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

// The lookup on one connection to the parameter database, its statements prepared once
// (one per length of number): one query finds the longest prefix among all starts of the
// number. Use it on the thread that opened the connection.
class DestinationFinder
{
public:
    explicit DestinationFinder(const QSqlDatabase &db);

    // The destination of a called number, its kind letter ("A", "B", ...) still in front,
    // so that the prefixes that begin with a letter match. Among rows with the same prefix
    // the first one (lowest CsId) counts. No match or an empty number give "市话", class 5;
    // so does a database error, with ok (when given) set to false.
    Destination find(const QString &dialled, bool *ok = nullptr);

    // Lets go of the statements (before their connection is closed).
    void finish();

private:
    QSqlQuery *statement(int candidates);
    void failed(bool *ok);

    QSqlDatabase m_db;
    std::array<std::optional<QSqlQuery>, MaxDialledLength> m_queries;
    QString m_error;
    bool m_failing = false; // warned once until a lookup works again
};

// The same lookup on the parameter database of the window's thread, prepared for the call.
Destination LookupDestination(const QString &dialled);

// The default destination when no prefix matches.
Destination LocalDestination();

// The longest start of text whose GB18030 encoding takes at most maxBytes bytes; a
// character is never cut in half (a Chinese character takes two bytes, some four).
QString CutToGbBytes(const QString &text, int maxBytes);
