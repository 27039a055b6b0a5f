#pragma once

#include "core/ProgramPaths.h"

#include <QString>

// The start-up failures that end the program, each with its fixed message.
enum class StartupFailure {
    None,
    F1, // ComInit.INI missing and not restored
    F2, // Switch.db missing and not restored
    F3, // Switch.db cannot be opened
    F4, // Bill.db missing and not restored
    F5, // Bill.db cannot be opened
    F6, // the link's lists and timers cannot be made, or the system parameters are unusable
};

QString startupFailureText(StartupFailure failure);
// Process exit status for a failure: 10 + its number (F1 gives 11).
int startupFailureExitCode(StartupFailure failure);

// Restores missing files of the program folder from the templates and opens both
// databases, in the order of the loading sequence. Restored files are used silently.
// detail receives a technical explanation of a failure (for the log, not for the box).
StartupFailure openDataStores(const ProgramPaths &paths, QString *detail = nullptr);

// Closes both databases.
void closeDataStores();
