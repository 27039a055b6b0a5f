#include "store/BackupRun.h"

#include "store/BackupFiles.h"
#include "store/BackupSettings.h"
#include "store/SnapshotCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace BackupRun {

namespace {

// A moment not yet taken by a generation in the folder (two backups in one second, the
// program's and one from the command line, each get a name).
QDateTime freeMoment(const QString &folder, QDateTime when)
{
    when = when.addMSecs(-when.time().msec());
    const QDir dir(folder);
    for (int i = 0; i < 60; ++i, when = when.addSecs(1)) {
        if (!dir.exists(BackupFiles::fileName(BackupFiles::Kind::Bill, when))
            && !dir.exists(BackupFiles::fileName(BackupFiles::Kind::Switch, when)))
            return when;
    }
    return when;
}

} // namespace

void yieldToIntake()
{
#ifdef Q_OS_LINUX
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(tid), 10);
    constexpr int IoprioWhoProcess = 1;
    constexpr int IoprioClassBestEffort = 2;
    constexpr int IoprioClassShift = 13;
    ::syscall(SYS_ioprio_set, IoprioWhoProcess, int(tid), (IoprioClassBestEffort << IoprioClassShift) | 7);
#endif
}

Outcome run(const ProgramPaths &paths, const QString &folder, int keep, const QDateTime &when)
{
    Outcome out;
    QElapsedTimer clock;
    clock.start();
    if (const QString problem = backupFolderProblem(paths, folder); !problem.isEmpty()) {
        out.error = problem;
        return out;
    }
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder)) {
        out.error = QStringLiteral("cannot make the folder %1").arg(folder);
        return out;
    }
    // The folder holds copies of password hashes and guests' calls: owner-only when made
    // here (a folder the operator chose keeps its modes; the copies are owner-only anyway).
    if (made)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    BackupFiles::removeStaleTemporaries(folder);

    out.when = freeMoment(folder, when);
    const qint64 pid = QCoreApplication::applicationPid();
    struct Source
    {
        BackupFiles::Kind kind;
        QString path;
        QString countTable;
    };
    const Source sources[] = {
        {BackupFiles::Kind::Bill, paths.billDb(), QStringLiteral("Bill")},
        {BackupFiles::Kind::Switch, paths.switchDb(), QStringLiteral("UserRight")},
    };
    for (const Source &s : sources) {
        const SnapshotCopy::Result r =
            SnapshotCopy::copy(s.path, folder, BackupFiles::fileName(s.kind, out.when),
                               BackupFiles::tempName(s.kind, out.when, pid), s.countTable);
        if (!r.ok) {
            out.error = QStringLiteral("%1: %2").arg(QFileInfo(s.path).fileName(), r.error);
            break;
        }
        out.checkMs += r.checkMs;
        out.files.append(r.file);
        out.bytes += r.bytes;
        if (s.kind == BackupFiles::Kind::Bill)
            out.billRows = r.rows;
    }
    out.ok = out.error.isEmpty();
    if (!out.ok) {
        // A generation is both files or none: a lone copy would count as a backup when
        // copies are pruned.
        for (const QString &f : std::as_const(out.files))
            QFile::remove(f);
        out.files.clear();
        out.bytes = 0;
        out.billRows = -1;
    }
    if (out.ok && keep > 0) {
        const QList<QDateTime> drop = BackupFiles::toPrune(BackupFiles::generations(folder), keep, out.when);
        BackupFiles::prune(folder, drop);
        for (const QDateTime &d : drop)
            out.pruned.append(BackupFiles::stamp(d));
    }
    out.elapsedMs = clock.elapsed();
    return out;
}

} // namespace BackupRun
