#pragma once

#include <QString>

#include <array>

// One trunk's settings in memory, in the order the trunk batch and the group-call dialog
// read them. Numbers that the exchange has not reported yet, or that the table holds in a
// form that does not convert, carry the load defaults (see TrkCodec::loadRecord).
struct TrkRecord
{
    static constexpr int Slots = 8;    // extensions rung together by a group call
    static constexpr int NoExtension = -1;
    static constexpr int UnknownType = -1; // the type has not been reported

    QString info;          // free description, PC only, at most 50 characters
    int trkType = UnknownType;
    bool onOff = false;
    int trkFee = 0;
    int sendType = 0;
    QString outNumber;     // outgoing office code, at most 2 characters
    QString outType;       // code of the indirect office, at most 4 characters
    int trkWay = 0;
    int trkGroup = 0;
    int inside1 = NoExtension; // physical number of the day operator
    int inside2 = NoExtension; // physical number of the night operator
    QString addIP;         // at most 8 characters
    QString addType;       // at most 2 characters
    QString groupCall;     // the slot text as received, at most 40 characters
    std::array<int, Slots> groupSlots{NoExtension, NoExtension, NoExtension, NoExtension,
                                 NoExtension, NoExtension, NoExtension, NoExtension};
    int busyCall = 0;
    int connectBusyCall = 0;
    int connect = 0;
    int linkType = 0;
    int dayConnect = 0;
    int nightConnect = 0;
    bool showCall = false;
    int inCall = 0;
    QString eqptCall;
    QString feeSwitch;     // "0" / "1"
    QString callKeep;      // "0" / "1"
    QString autoWay;       // direction route 0-3
    QString outLinkNumber; // outside hunting number

    bool typeKnown() const { return trkType >= 0; }
    bool operator==(const TrkRecord &other) const = default;
};
