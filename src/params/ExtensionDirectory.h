#pragma once

#include <QString>

// Turns extension numbers into each other: the physical number (0-119, the position in
// the exchange) and the flexible number that callers dial. The extension family answers
// from its in-memory records; other families (system parameters, accounts, trunks) use it
// to show and to accept extensions by their flexible number.
class ExtensionDirectory
{
public:
    virtual ~ExtensionDirectory() = default;
    // The flexible number of the extension; empty for a physical number outside 0-119.
    virtual QString flexibleNumber(int physical) const = 0;
    // The physical number of the first extension (0 upwards) whose flexible number equals
    // the text exactly; -1 when the text is empty or no extension has it.
    virtual int findByFlexible(const QString &flexible) const = 0;
};
