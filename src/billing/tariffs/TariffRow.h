#pragma once

#include "billing/tariffs/TariffCodec.h"

#include <QString>

// One row of PabxFee: the exchange's tariff for a prefix, the PC's name for it and its
// synchronisation state.
struct TariffRow
{
    // Synchronisation states: what the next "费率下传" does with the row.
    enum State {
        InStep = 0,      // the exchange holds what the row holds
        ToWrite = 1,     // added or changed on the PC
        ToDelete = 2,    // marked for deletion in the exchange
        Unconfirmed = 3, // the last read from the exchange did not report it
    };

    int csIndex = -1; // CSindex; -1 for a row not stored yet
    QString headStr;
    QString headName;
    QString headType; // decimal text "0"-"11", or empty
    int firstTimes = 60;
    qint64 firstRation = 0; // cents
    int timeLen = 60;
    qint64 timeRation = 0;
    qint64 handFee = 0;
    qint64 addFee = 0;
    int addPercent = 0;
    int state = ToWrite;

    // A new row as "增加" makes it.
    static TariffRow fresh()
    {
        TariffRow r;
        r.headType = QStringLiteral("0");
        return r;
    }

    int key() const { return csIndex; }

    // The record the exchange gets for this row.
    TariffCodec::Record record() const
    {
        TariffCodec::Record r;
        r.prefix = headStr.trimmed();
        bool ok = false;
        const int t = headType.trimmed().toInt(&ok);
        r.type = ok ? t : 0;
        r.addPercent = addPercent;
        r.firstTimes = firstTimes;
        r.firstRation = firstRation;
        r.timeLen = timeLen;
        r.timeRation = timeRation;
        r.handFee = handFee;
        r.addFee = addFee;
        return r;
    }

    bool operator==(const TariffRow &) const = default;
};

// The columns of PabxFee in the order of the grid GridFee.
namespace TariffColumns {
enum Column {
    HeadStr,
    HeadName,
    HeadType,
    FirstTimes,
    FirstRation,
    TimeLen,
    TimeRation,
    HandFee,
    AddFee,
    AddPercent,
    CsIndex, // hidden
    State,   // hidden
    Count
};
// The column's name in the table and its caption in the grid.
QString name(int column);
QString caption(int column);
bool isMoney(int column);
bool isHidden(int column);
} // namespace TariffColumns
