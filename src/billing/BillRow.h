#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>

// One row of the Bill table as the intake wrote it. Money in hundredths.
struct BillRow
{
    qint64 id = 0;         // Bill.ID, assigned by the database
    qint64 billId = 0;     // from the serial, see CallRecordCodec::billIdFromSerial
    int extension = -1;    // CsIndex: 0-based extension index
    QString caller;
    QString acc;           // 1-based account number, empty without an account
    int account = -1;      // 0-based account index, -1 without an account
    QString recver;
    QString calledRaw;     // the called number as sent, kind letter kept (CalledRaw)
    QString dest;
    QString inpass;
    QDate startDate;       // the day of startTime
    QString startTime;     // "yyyy-MM-dd HH:mm:ss"
    QString endTime;
    int timeLen = 0;
    int callClass = 5;     // TShCls
    qint64 totalCents = 0;
    qint64 rateCents = 0;
    qint64 balanceCents = 0;
    QString serialText;    // the two serial characters of the message
    QString record;        // the raw 88 characters
};

Q_DECLARE_METATYPE(BillRow)
