/*
 * Names, finds and deletes the files of a backup folder. fileName and tempName build names that
 * backupPattern and tempPattern read back, and list turns the folder's backup names into entries
 * sorted by moment, which generations and newestComplete reduce to moments. toPrune only computes
 * which moments to drop from a list it is given, and prune then deletes the Bill and Switch file
 * of each. removeStaleTemporaries works apart from these, deleting temporary copies whose embedded
 * pid no longer names a running process.
 */
#include "store/BackupFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <csignal>

namespace BackupFiles {

namespace {

// Used both to write a stamp and to parse it back in list, so the two stay in step.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss");

const QRegularExpression &backupPattern()
{
    // Anchored at both ends: capture 1 is the kind, capture 2 the stamp. Temporary names start
    // with a dot, so they can never match here.
    static const QRegularExpression re(QStringLiteral("^(Bill|Switch)-(\\d{8}-\\d{6})\\.db$"));
    return re;
}

// The temporary copy and the journal files SQLite may leave beside it.
const QRegularExpression &tempPattern()
{
    // Capture 2 is the pid written by tempName; the optional suffix also catches SQLite's side
    // files of that copy.
    static const QRegularExpression re(
        QStringLiteral("^\\.(Bill|Switch)-\\d{8}-\\d{6}\\.(\\d{1,10})\\.part(-journal|-wal|-shm)?$"));
    return re;
}

// POSIX kill treats pid 0 and negative pids as process groups, so those are rejected before the
// call.
bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 sends nothing and only tests the pid; EPERM means the process exists under another
    // user, so it still counts as running.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString baseName(Kind kind)
{
    return kind == Kind::Bill ? QStringLiteral("Bill") : QStringLiteral("Switch");
}

QString stamp(const QDateTime &when)
{
    return when.toString(StampFormat);
}

QString fileName(Kind kind, const QDateTime &when)
{
    return baseName(kind) + QLatin1Char('-') + stamp(when) + QStringLiteral(".db");
}

QString tempName(Kind kind, const QDateTime &when, qint64 pid)
{
    // For example pid 4242 gives ".Switch-20250301-063000.4242.part"; the leading dot hides it and
    // keeps it out of backupPattern.
    return QLatin1Char('.') + baseName(kind) + QLatin1Char('-') + stamp(when) + QLatin1Char('.')
           + QString::number(pid) + QStringLiteral(".part");
}

QList<Entry> list(const QString &folder)
{
    QList<Entry> out;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = backupPattern().match(name);
        if (!m.hasMatch())
            continue;
        // The pattern only checks digit counts; fromString rejects impossible stamps such as month
        // 13, and those names are skipped like any foreign file.
        const QDateTime when = QDateTime::fromString(m.captured(2), StampFormat);
        if (!when.isValid())
            continue;
        Entry e;
        e.kind = m.captured(1) == QLatin1String("Bill") ? Kind::Bill : Kind::Switch;
        e.when = when;
        e.fileName = name;
        out.append(e);
    }
    // Stable, so at one moment the name order from entryList survives: the Bill entry comes before
    // the Switch entry.
    std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.when < b.when; });
    return out;
}

QList<QDateTime> generations(const QString &folder)
{
    QList<QDateTime> out;
    for (const Entry &e : list(folder)) {
        // The list is sorted by moment, so the two files of one generation are adjacent and
        // collapse into one moment here.
        if (out.isEmpty() || out.last() != e.when)
            out.append(e.when);
    }
    return out;
}

QDateTime newestComplete(const QString &folder)
{
    QMap<QDateTime, int> kinds; // bit 1 Bill, bit 2 Switch
    for (const Entry &e : list(folder))
        kinds[e.when] |= e.kind == Kind::Bill ? 1 : 2;
    // QMap keys ascend, so walking back from the end meets the newest moment first; the decrement
    // comes before the read because constEnd is past the last element.
    for (auto it = kinds.constEnd(); it != kinds.constBegin();) {
        --it;
        if (it.value() == 3)
            return it.key();
    }
    return QDateTime();
}

QList<QDateTime> toPrune(const QList<QDateTime> &generations, int keep, const QDateTime &now)
{
    QList<QDateTime> sorted = generations;
    std::sort(sorted.begin(), sorted.end());
    // Sorting and removing duplicates first makes the result independent of the input's order and
    // repeats.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    QSet<QDateTime> kept;
    // keep below 1 counts as 1, so the newest generation always survives. With 10 moments and keep
    // 3 the loop keeps indices 7 to 9; when keep exceeds the count it starts at 0 and keeps all.
    for (qsizetype i = qMax<qsizetype>(0, sorted.size() - qMax(keep, 1)); i < sorted.size(); ++i)
        kept.insert(sorted.at(i));

    // The first generation of this month and of each of the eleven months before it.
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    // With now in March 2025 the window runs from April 2024 to March 2025.
    const QDate firstMonth = thisMonth.addMonths(-11);
    QSet<QDate> monthsSeen;
    for (const QDateTime &g : std::as_const(sorted)) {
        const QDate month(g.date().year(), g.date().month(), 1);
        // Ascending order makes the first hit of a month its earliest generation; months after
        // now's month are not protected.
        if (month < firstMonth || month > thisMonth || monthsSeen.contains(month))
            continue;
        monthsSeen.insert(month);
        kept.insert(g);
    }

    QList<QDateTime> drop;
    for (const QDateTime &g : std::as_const(sorted)) {
        if (!kept.contains(g))
            drop.append(g);
    }
    return drop;
}

QStringList prune(const QString &folder, const QList<QDateTime> &drop)
{
    QStringList failed;
    const QDir dir(folder);
    for (const QDateTime &when : drop) {
        for (Kind kind : {Kind::Bill, Kind::Switch}) {
            const QString name = fileName(kind, when);
            // A missing half of a generation is not a failure; only files that exist and cannot be
            // removed are reported.
            if (dir.exists(name) && !QFile::remove(dir.filePath(name)))
                failed.append(name);
        }
    }
    return failed;
}

int removeStaleTemporaries(const QString &folder)
{
    int removed = 0;
    const QDir dir(folder);
    // Hidden is required because every temporary name starts with a dot.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = tempPattern().match(name);
        // Copies of a live process, this program's own running backup included, are left for that
        // process.
        if (!m.hasMatch() || processRuns(m.captured(2).toLongLong()))
            continue;
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace BackupFiles
