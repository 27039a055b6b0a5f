#pragma once

#include "params/ExtensionDirectory.h"

// Extension p has the flexible number 8001 + p, as in a new database.
class FactoryDirectory : public ExtensionDirectory
{
public:
    QString flexibleNumber(int physical) const override
    {
        return physical >= 0 && physical < 120 ? QString::number(8001 + physical) : QString();
    }
    int findByFlexible(const QString &flexible) const override
    {
        const int p = flexible.toInt() - 8001;
        return (p >= 0 && p < 120 && flexible == flexibleNumber(p)) ? p : -1;
    }
};
