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
    F7, // no lock file can be made, neither in the program folder nor in Data/
};

QString startupFailureText(StartupFailure failure);
// Process exit status for a failure: 10 + its number (F1 gives 11).
int startupFailureExitCode(StartupFailure failure);

// Restores missing files of the program folder from the templates and opens both
// databases, in the order of the loading sequence. Restored files are used silently;
// restored databases are readable by their owner only. Each database must also take a
// write (tried and rolled back), and Switch.db must pass PRAGMA quick_check: a file that
// cannot be written or has damaged pages is the failure of that file (F3, F5), and no
// file is replaced by its template then. detail receives a technical explanation of a
// failure (the reason, for the log and under the message). The folder becomes the
// process's current program folder (ProgramPaths::current()).
StartupFailure openDataStores(const ProgramPaths &paths, QString *detail = nullptr);

// Closes both databases.
void closeDataStores();
