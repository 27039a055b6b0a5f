#pragma once

#include "core/ProgramPaths.h"

#include <QString>

#include <cstdio>

// kelvan [--home DIR] --set-password NAME: sets an operator's password from standard
// input, so that a site run with --headless can be set up without a window (the web view's
// logins need a stored password).
//
// On a terminal the password is asked twice without echo; from a pipe one line is read.
// The name is an operator's as the program shows it (超级用户, 管理员, 操作员 or an added
// operator's name); a name that two slots hold is refused. The change is written to the
// operation log (kind 97). It may run beside a running program on the same folder:
// SQLite takes the one-row change between the program's own writes.
namespace SetPasswordCommand {

enum Exit {
    Ok = 0,
    BadArguments = 2, // unknown or ambiguous name, password empty, too long or not repeated
    NoDatabase = 3,   // Switch.db missing and not restored, or not openable
    Failed = 4,       // the write failed
};

// Reads the password from in (prompts to err when terminal is set) and stores it.
// message receives the line for stderr (also on success).
int run(const ProgramPaths &paths, const QString &name, std::FILE *in, std::FILE *err, bool terminal,
        QString *message);

} // namespace SetPasswordCommand
