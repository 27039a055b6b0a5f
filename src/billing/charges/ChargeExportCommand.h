#pragma once

#include "billing/charges/ChargeCondition.h"
#include "core/ProgramPaths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The command-line export for nightly jobs and imports into other systems:
//
//   kelvan [--home DIR] --export records|callers|classes [--from "yyyy-MM-dd HH:mm"]
//          [--to "yyyy-MM-dd HH:mm"] [--all-time] [--caller LIST] [--called LIST] [--accounts]
//          [--classes LIST] [--longer-than SECONDS] [--dearer-than AMOUNT]
//          [--paid|--unpaid|--all] [--with-archive] [--department TEXT] [--format txt|csv|pdf]
//          [--central [--site NAME]] --out FILE|-
//
// It runs the condition, queries and exports of the call-charge window without windows and
// without the link, beside a running program on the same folder: Bill.db (all it reads) is
// opened read-only, nothing is restored from the templates, nothing is written to the
// folder, no single-instance guard is taken. --out follows the rule of OutputTarget (the
// program folder's own files are refused; a pipe or device is written in place; "-" is
// standard output; a FIFO waits for its reader).
// Defaults: today (00:00 to tomorrow 00:00), every class, unpaid records, txt.
// With --central the same queries run on the group's central store ([Central] of Kelvan.ini)
// over every site, or the one --site names, with the site's name as the first column (txt
// and csv only); that export is run by the central subsystem (CentralExport), its --out
// by the same rule.
struct ChargeExportCommand
{
    enum class What { Records, Callers, Classes };
    enum class Format { Text, Csv, Pdf };

    QString home;
    What what = What::Records;
    Format format = Format::Text;
    ChargeFilter filter;
    QString department; // the reports' "部门:" (PDF)
    QString out;
    bool central = false; // --central
    QString site;         // --site NAME (with --central)

    // Reads the arguments (without the program name). Returns the error message, empty
    // when the command line is good.
    static QString parse(const QStringList &arguments, ChargeExportCommand *command);
    // Whether the arguments ask for an export at all.
    static bool requested(const QStringList &arguments);
    static QString usage();

    // Runs the export on the program folder's Bill.db (DSP.txt titles the CSV columns).
    // Returns the process exit status; message receives the text for stderr when it is not 0.
    int run(const ProgramPaths &paths, QString *message) const;
};

namespace ExportExit {
inline constexpr int Ok = 0;
inline constexpr int BadArguments = 2; // also an --out the rule refuses, and a condition that queries nothing
inline constexpr int NoDatabase = 3;
inline constexpr int Failed = 4;
} // namespace ExportExit
