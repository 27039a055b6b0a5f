/*
 * Sets one operator's password without a window. It makes sure Switch.db exists and opens it, then
 * resolves the name to exactly one slot. It reads the password and stores it with SetPassword,
 * then writes a log entry. On a terminal the password is typed twice with echo off and both must
 * match; otherwise one line of input is taken. Each outcome fills message and returns an Exit
 * code.
 */
#include "operators/SetPasswordCommand.h"

#include "core/Database.h"
#include "operators/LoginFlow.h"
#include "operators/OperationLog.h"
#include "operators/OperatorTable.h"
#include "operators/PasswordHash.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <termios.h>
#include <unistd.h>

namespace SetPasswordCommand {

namespace {

// One line of in, without its line end; false at the end of input.
bool readLine(std::FILE *in, QByteArray *line)
{
    line->clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // Characters are appended only while the buffer holds at most 4096, so a long line stops
        // growing at 4097 while the rest of it is still read up to its line end, and the next call
        // starts on the following line.
        if (line->size() > 4096)
            continue; // a line this long is refused below anyway
        line->append(char(c));
    }
    if (line->endsWith('\r'))
        line->chop(1);
    // True whenever any character was read, even a lone line end, so an empty line returns true
    // with an empty buffer and is refused later as an empty password.
    return any;
}

// Asks on the terminal with echo off.
bool askHidden(std::FILE *in, std::FILE *err, const char *prompt, QByteArray *line)
{
    // Echo goes off before the prompt shows, and without discarding input: whatever is
    // typed once the prompt is there is read, never shown.
    const int fd = fileno(in);
    termios old{};
    // tcgetattr fails when in is not a terminal; the line is then read with no echo change.
    const bool haveTerm = tcgetattr(fd, &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSANOW, &quiet);
    }
    std::fputs(prompt, err);
    std::fflush(err);
    const bool ok = readLine(in, line);
    if (haveTerm)
        tcsetattr(fd, TCSANOW, &old);
    // The typed line end was not echoed, so a newline is written to err to move past the prompt.
    std::fputs("\n", err);
    std::fflush(err);
    return ok;
}

} // namespace

int run(const ProgramPaths &paths, const QString &name, std::FILE *in, std::FILE *err, bool terminal,
        QString *message)
{
    const QString dbPath = paths.switchDb();
    if (!QFileInfo(dbPath).isFile()) {
        // A new site: the program folder is made as the program's start makes it.
        if (!CopyFromTemplate(paths.templateFile(QStringLiteral("Switch.db")), paths.dataDir())) {
            *message = QStringLiteral("kelvan: no Switch.db in %1 and no template to make one").arg(paths.dataDir());
            return NoDatabase;
        }
        QFile::setPermissions(paths.switchDb(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString error;
    if (!Db::open(QLatin1String(Db::SwitchConnection), paths.switchDb(), false, QStringLiteral("UserRight"), &error)) {
        *message = QStringLiteral("kelvan: cannot open %1: %2").arg(paths.switchDb(), error);
        return NoDatabase;
    }
    // Closes the switch connection when run returns by any path below, so each early return after
    // a successful open still releases it.
    struct Closer
    {
        ~Closer() { Db::close(QLatin1String(Db::SwitchConnection)); }
    } closer;

    const QList<int> owners = OperatorTable::slotsNamed(Db::switchDb(), name);
    if (owners.isEmpty()) {
        *message = QStringLiteral("kelvan: no operator named \"%1\"").arg(name);
        return BadArguments;
    }
    // A name held by two slots gives no single slot to change, so it is refused.
    if (owners.size() > 1) {
        *message = QStringLiteral("kelvan: the name \"%1\" belongs to more than one operator; rename one in the "
                                  "operators window first")
                       .arg(name);
        return BadArguments;
    }
    const int slot = owners.first();

    QByteArray first;
    QByteArray second;
    if (terminal) {
        if (!askHidden(in, err, "New password: ", &first) || !askHidden(in, err, "Repeat the password: ", &second)) {
            *message = QStringLiteral("kelvan: no password given");
            return BadArguments;
        }
        if (first != second) {
            *message = QStringLiteral("kelvan: the two passwords differ; nothing changed");
            return BadArguments;
        }
    } else if (!readLine(in, &first)) {
        *message = QStringLiteral("kelvan: no password on standard input");
        return BadArguments;
    }
    // Surrounding whitespace is dropped, so "  abc " is stored as "abc" and a line of blanks
    // counts as empty.
    const QString plain = QString::fromUtf8(first).trimmed();
    if (plain.isEmpty()) {
        *message = QStringLiteral("kelvan: the password is empty; nothing changed");
        return BadArguments;
    }
    if (plain.size() > PasswordHash::MaxLength) {
        *message = QStringLiteral("kelvan: the password is longer than %1 characters; nothing changed")
                       .arg(PasswordHash::MaxLength);
        return BadArguments;
    }
    if (!SetPassword(slot, plain)) {
        *message = QStringLiteral("kelvan: the password could not be stored");
        return Failed;
    }
    WriteLogFor(Db::switchDb(), QString(), QDateTime::currentDateTime(), LogKinds::Operators, 0, 1000, 0, QString(),
                QString(),
                QStringLiteral("命令行设置操作者") + OperatorTable::workNumber(slot) + QStringLiteral("的密码"), slot);
    *message = QStringLiteral("kelvan: password of %1 (slot %2) set").arg(name).arg(slot);
    return Ok;
}

} // namespace SetPasswordCommand
