#pragma once

#include "params/ExtensionDirectory.h"

// Answers from the table InsideExt of the parameter database. Used where the extension
// family's records are not at hand (the family itself answers from memory).
class TableExtensionDirectory : public ExtensionDirectory
{
public:
    QString flexibleNumber(int physical) const override;
    int findByFlexible(const QString &flexible) const override;
};
