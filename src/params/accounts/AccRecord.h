#pragma once

#include "params/accounts/AccFields.h"

#include <QString>
#include <QtGlobal>

// One account's settings in memory, with the values a record has when its row cannot be
// read. Money is held in hundredths, so that sums of deposits stay exact.
struct AccRecord
{
    QString info;                                  // holder's name or remark, at most 50 characters
    bool onOff = false;
    int dept = 0;                                  // group 0-15
    int levelA = 6;
    int levelB = 6;
    int roam = Acc::RoamEverywhere;
    int keep = 60;                                 // seconds; 255 and above: unlimited
    bool loc = false;
    bool spe = false;
    int trt = 0;                                   // designated trunk group 0-11
    QString pass = QStringLiteral("FFFF");         // 4 characters; empty or "FFFF": none
    QString dur = QStringLiteral("0000000000");
    int foreMode = Acc::NoDeposit;                 // 255 no deposit, 0 deposit, others further modes
    qint64 iniFore = 0;                            // cumulative deposit, kept by the PC only
    qint64 fore = 0;                               // balance
    double rent = 0;
    int custId = 0xFFFF;

    bool hasDeposit() const { return foreMode != Acc::NoDeposit; }
    bool hasPassword() const
    {
        const QString p = pass.trimmed();
        return !p.isEmpty() && p.compare(QLatin1String("FFFF"), Qt::CaseInsensitive) != 0;
    }
};
