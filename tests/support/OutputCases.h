#pragma once

#include "core/ProgramPaths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// The paths a person may choose for a file the program writes (a file dialog, --out), made
// for real beside a test's program folder, and the checks of what the export did to them.
// One table for the command line and for every window's export:
//
//   "new file"          a path that does not exist yet        written (the baseline)
//   "fifo"              a FIFO made with mkfifo                written in place, still a FIFO
//   "character device"  a device made with mknod (1,3: the null device) in a temporary
//                       folder, never one of the machine's own /dev files
//                                                              written in place, still a device
//   "ComInit.INI"       the program folder's link settings    refused, unchanged
//   "ComInit.INI through a symlink"  a symlink in a temporary folder pointing at it
//                                                              refused, unchanged, still a link
//   "Data/x.txt"        a new file in the data folder          refused, not created
//
// Usage in a data-driven test:
//     void exportTargets_data() { OutputCases::addRows(); }
//     void exportTargets() {
//         QFETCH(QString, target);
//         OutputCases::Target t(target, home.paths());
//         if (!t.skipReason().isEmpty()) QSKIP(qPrintable(t.skipReason()));
//         ... export to t.path() ..., shown = the message the export showed (if any)
//         QVERIFY2(t.check(shown, "%PDF"), qPrintable(t.failure()));
//     }
namespace OutputCases {

// The names of the cases, in order.
QStringList names();
// Adds the column "target" and one row per case.
void addRows();

class Target
{
public:
    Target(const QString &name, const ProgramPaths &home);
    ~Target();
    Target(const Target &) = delete;
    Target &operator=(const Target &) = delete;

    // Why the case cannot be made here (mknod needs the right to make devices); empty when
    // it was made.
    QString skipReason() const { return m_skip; }
    // The path the person chooses.
    QString path() const { return m_path; }
    bool refusedExpected() const;

    // Whether the export did what the rule says, given the text of the message the export
    // showed or printed (empty when none) and how a written file begins. failure() says
    // what was wrong. A FIFO's written bytes are read here (its read end was opened when the
    // target was made, so a writer that does not wait for its reader finds one).
    bool check(const QString &shown, const QByteArray &begins);
    QString failure() const { return m_failure; }
    // What came through the FIFO (after check()).
    QByteArray received() const { return m_received; }

private:
    bool fail(const QString &why);

    QString m_name;
    ProgramPaths m_home;
    QTemporaryDir m_dir;
    QString m_path;
    QString m_skip;
    QString m_failure;
    QByteArray m_comInitBefore;
    QStringList m_homeBefore;
    QByteArray m_received;
    int m_readEnd = -1;
    dev_t m_device = 0;
};

} // namespace OutputCases
