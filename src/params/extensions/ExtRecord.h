#pragma once

#include "params/extensions/ExtFields.h"

#include <QString>

#include <array>

// One extension's settings in memory: a text per InsideExt column (booleans as "1" or
// "0"), and the busy flag that the live monitor sets while the extension is in a call.
struct ExtRecord
{
    std::array<QString, Ext::ColumnCount> text;
    bool busy = false;

    const QString &operator[](Ext::Column column) const { return text[column]; }
    QString &operator[](Ext::Column column) { return text[column]; }
    // True when the field holds "1" (switches and booleans).
    bool isOn(Ext::Column column) const { return text[column] == QLatin1String("1"); }
};
