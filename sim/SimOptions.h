#pragma once

#include "ProtocolFaults.h"
#include "SimServer.h"

#include <QList>

#include <QString>
#include <QStringList>

namespace vivasim {

// The command line of viva-sim.
struct SimOptions
{
    ServerOptions server;
    double recordsPerSecond = 0; // --records-per-second R
    QString recordsFile;         // --records FILE
    int burst = 0;               // --burst N
    bool live = false;           // --live
    int liveIntervalMs = 0;      // --live-interval MS (0: the default)
    QString liveScript;          // --live-script FILE
    QString stateFile;           // --state FILE
    QList<ProtocolFault> faults; // --fault SPEC, any number
    bool seedGiven = false;      // --seed N
    quint64 seed = 0;
    bool help = false;           // --help
    QString error;               // set when the command line cannot be read

    static SimOptions parse(const QStringList &arguments); // without the program name
    static QString usage();
};

// Reads a file of call records, one per line (blank lines skipped). Lines that the link
// cannot carry (characters outside printable ASCII) are refused: false, with the line
// number in error. Records that are not 88 characters long are kept (to test how the
// program rejects them) and listed in warnings.
bool readRecordFile(const QString &path, QStringList *records, QStringList *warnings, QString *error);

// Reads a script of live reports, one message per line ("CC9110...", "CC8101..."); blank
// lines and lines beginning with "#" are skipped. Lines with characters outside printable
// ASCII are refused: false, with the line number in error.
bool readLiveScript(const QString &path, QStringList *lines, QString *error);

} // namespace vivasim
