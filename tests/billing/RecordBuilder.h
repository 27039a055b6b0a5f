#pragma once

#include <QDateTime>
#include <QString>

// Composes 88-character call records field by field, so that a test names only what it
// is about. Defaults: extension 0, caller 8001, no account, called 12345678, 90 s,
// charge 1.20, rate 0.40, balance 55.00, started today at 10:00:00.
struct RecordBuilder
{
    QDateTime start = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
    QString startDigits;        // replaces the 12 start digits when not empty
    QString extension = QStringLiteral("0000");
    QString caller = QStringLiteral("8001");
    QString passMark = QStringLiteral("FF");
    QString account = QStringLiteral("FFFF");
    QString called = QStringLiteral("12345678");
    QString duration = QStringLiteral("00005A");  // 90 s
    QString charge = QStringLiteral("0114");      // 1.20
    QString rate = QStringLiteral("0028");        // 0.40
    QString sign = QStringLiteral("00");
    QString balance = QStringLiteral("003700");   // 55.00

    static QString padF(const QString &text, int width) { return (text + QString(width, QLatin1Char('F'))).left(width); }

    QString text() const
    {
        const QString startText = startDigits.isEmpty() ? start.toString(QStringLiteral("yyMMddHHmmss")) : startDigits;
        return startText + QStringLiteral("00") + extension + padF(caller, 8) + passMark + account
            + padF(called, 24) + duration + charge + QStringLiteral("0000") + rate + sign + balance
            + QStringLiteral("000000");
    }
};
