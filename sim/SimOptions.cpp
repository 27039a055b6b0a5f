/*
 * Turns the arguments of viva-sim into a SimOptions, checking each value's form and range, and
 * stops at the first bad argument with its message in error; the caller must look at error before
 * using the other fields, which then hold only what was read up to that point. Options that take a
 * value accept it either joined with "=" or as the next argument, and a repeated option overwrites
 * the earlier value except --fault, whose specs pile up in order. The file also holds the help
 * text and two file readers that share one line reader, so record files and live scripts are
 * checked the same way.
 */
#include "SimOptions.h"

#include "RecordGenerator.h"
#include "RecordOutbox.h"

#include <QFile>
#include <QtMath>

namespace vivasim {

namespace {

// Upper bounds for the numeric options; MaxSeconds is one week (604800 seconds), used both in
// seconds and, times 1000, in milliseconds.
constexpr double MaxRate = 100000;
constexpr int MaxBurst = 1000000;
constexpr double MaxSeconds = 7 * 24 * 3600;

// "--name VALUE" or "--name=VALUE"; advances i past the value.
bool takeValue(const QStringList &args, int &i, const QString &name, QString *value, QString *error)
{
    // The joined form is tried first, so "--port=80" never consumes the next argument, while
    // "--port" followed by "--pty" takes "--pty" as its value and fails later when it is read as a
    // number.
    const QString &arg = args.at(i);
    if (arg.startsWith(name + QLatin1Char('='))) {
        *value = arg.mid(name.size() + 1);
    } else if (i + 1 < args.size()) {
        *value = args.at(++i);
    } else {
        *error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    // Both "--state=" and an empty next argument end here, so every option that takes a value gets
    // a non-empty string.
    if (value->isEmpty()) {
        *error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    return true;
}

// An exact match or a joined "=" form only, so "--records-per-second" is never taken for
// "--records" and "--live-interval" is never taken for "--live".
bool isOption(const QString &arg, const QString &name)
{
    return arg == name || arg.startsWith(name + QLatin1Char('='));
}

bool readNumber(const QString &name, const QString &text, double low, double high, double *out, QString *error)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !qIsFinite(v) || v < low || v > high) {
        *error = QStringLiteral("%1: %2 is not a number from %3 to %4").arg(name, text).arg(low).arg(high);
        return false;
    }
    *out = v;
    return true;
}

} // namespace

SimOptions SimOptions::parse(const QStringList &args)
{
    SimOptions o;
    QString value;
    double number = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Every helper writes its message straight into the result's error field, so each failing
        // branch only has to return o.
        QString &err = o.error;
        if (isOption(arg, QStringLiteral("--port"))) {
            if (!takeValue(args, i, QStringLiteral("--port"), &value, &err))
                return o;
            bool ok = false;
            const uint port = value.toUInt(&ok);
            // 0 is let through on purpose: the listener then takes a free port from the system.
            if (!ok || port > 65535) {
                err = QStringLiteral("--port: %1 is not a port number (0-65535)").arg(value);
                return o;
            }
            // The range check above makes this narrowing exact.
            o.server.port = quint16(port);
        } else if (arg == QLatin1String("--pty")) {
            o.server.pty = true;
        } else if (isOption(arg, QStringLiteral("--records-per-second"))) {
            if (!takeValue(args, i, QStringLiteral("--records-per-second"), &value, &err)
                || !readNumber(QStringLiteral("--records-per-second"), value, 0, MaxRate, &o.recordsPerSecond, &err))
                return o;
        } else if (isOption(arg, QStringLiteral("--records"))) {
            if (!takeValue(args, i, QStringLiteral("--records"), &o.recordsFile, &err))
                return o;
        } else if (isOption(arg, QStringLiteral("--burst"))) {
            if (!takeValue(args, i, QStringLiteral("--burst"), &value, &err))
                return o;
            bool ok = false;
            // toInt refuses anything that is not a whole number, e.g. "2.5", so decimals fail here
            // rather than being cut down.
            o.burst = value.toInt(&ok);
            if (!ok || o.burst < 0 || o.burst > MaxBurst) {
                err = QStringLiteral("--burst: %1 is not a count from 0 to %2").arg(value).arg(MaxBurst);
                return o;
            }
        } else if (arg == QLatin1String("--live")) {
            o.live = true;
        } else if (isOption(arg, QStringLiteral("--live-interval"))) {
            // The value is in milliseconds, from 1 up to a week; qRound turns "2.6" into 3, and
            // the 1 lower bound keeps the result above the 0 that means the default.
            if (!takeValue(args, i, QStringLiteral("--live-interval"), &value, &err)
                || !readNumber(QStringLiteral("--live-interval"), value, 1, MaxSeconds * 1000, &number, &err))
                return o;
            o.liveIntervalMs = qRound(number);
        } else if (isOption(arg, QStringLiteral("--live-script"))) {
            if (!takeValue(args, i, QStringLiteral("--live-script"), &o.liveScript, &err))
                return o;
        } else if (isOption(arg, QStringLiteral("--state"))) {
            if (!takeValue(args, i, QStringLiteral("--state"), &o.stateFile, &err))
                return o;
        } else if (isOption(arg, QStringLiteral("--garbage"))) {
            if (!takeValue(args, i, QStringLiteral("--garbage"), &value, &err)
                || !readNumber(QStringLiteral("--garbage"), value, 0, 1, &o.server.garbage, &err))
                return o;
        } else if (isOption(arg, QStringLiteral("--fault"))) {
            if (!takeValue(args, i, QStringLiteral("--fault"), &value, &err))
                return o;
            // ProtocolFault::parse writes its own message into err when the spec cannot be read.
            const auto fault = ProtocolFault::parse(value, &err);
            if (!fault)
                return o;
            o.faults.append(*fault);
        } else if (arg == QLatin1String("--split")) {
            o.server.split = true;
        } else if (isOption(arg, QStringLiteral("--silence-after"))) {
            if (!takeValue(args, i, QStringLiteral("--silence-after"), &value, &err)
                || !readNumber(QStringLiteral("--silence-after"), value, 0.001, MaxSeconds, &number, &err))
                return o;
            // Seconds become milliseconds, e.g. 1.5 gives 1500; qMax keeps at least 1 ms, because
            // the server treats 0 as the fault being switched off.
            o.server.silenceAfterMs = qMax(1, qRound(number * 1000));
        } else if (isOption(arg, QStringLiteral("--drop-after"))) {
            if (!takeValue(args, i, QStringLiteral("--drop-after"), &value, &err)
                || !readNumber(QStringLiteral("--drop-after"), value, 0.001, MaxSeconds, &number, &err))
                return o;
            // Same conversion as --silence-after; the server restarts this delay for every new TCP
            // connection.
            o.server.dropAfterMs = qMax(1, qRound(number * 1000));
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--verbose")) {
            o.server.verbose = true;
        } else if (isOption(arg, QStringLiteral("--seed"))) {
            if (!takeValue(args, i, QStringLiteral("--seed"), &value, &err))
                return o;
            bool ok = false;
            // Any whole number that fits in 64 bits is a seed, 0 included; seedGiven tells 0 apart
            // from no --seed at all.
            o.seed = value.toULongLong(&ok);
            if (!ok) {
                err = QStringLiteral("--seed: %1 is not a whole number of 0 or more").arg(value);
                return o;
            }
            o.seedGiven = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Help does not stop the parse: later arguments are still read, and an unknown one
            // after it still sets error.
            o.help = true;
        } else {
            err = QStringLiteral("unknown argument: %1").arg(arg);
            return o;
        }
    }
    return o;
}

// The defaults this text names are not applied by parse; e.g. without --live-interval,
// liveIntervalMs stays 0.
QString SimOptions::usage()
{
    return QStringLiteral(
        "Usage: viva-sim [options]\n"
        "\n"
        "A stand-in for a Vesk-VivA telephone exchange: answers the program's commands as\n"
        "the exchange does and sends call records, live reports and wake-up calls.\n"
        "Lines are \"CC\" + code + sub-code + payload, ended by CR (LF is accepted).\n"
        "\n"
        "Transport:\n"
        "  --port N                  loopback TCP port (default 10001; 0 picks a free one).\n"
        "                            Prints \"port <n>\" on stdout once listening.\n"
        "  --pty                     also offer a pseudo-terminal as a serial port; prints\n"
        "                            \"pty <path>\". A TCP client has the priority; on the\n"
        "                            terminal a session starts with its first line, or after\n"
        "                            15 s without a line.\n"
        "  One client at a time: a second TCP client is closed at once.\n"
        "\n"
        "Call records (88 characters, serials 00-99, resent after a reconnect until\n"
        "acknowledged with CC65 + serial; at most 50 in flight):\n"
        "  --records-per-second R    generated records per second (decimal; 0 = none, default)\n"
        "  --burst N                 N generated records at once, as fast as the link takes\n"
        "                            them, then the normal rate\n"
        "  --records FILE            records from FILE, one per line, sent in order\n"
        "  Prints \"done <n>\" on stdout when every record of --burst and --records is\n"
        "  acknowledged. A new connection starts held: nothing unsolicited is sent until\n"
        "  the program sends CC0601 (records) and CC911001 (live reports).\n"
        "\n"
        "  --live                    live-monitor reports (CC9110...) every 2 seconds while\n"
        "                            switched on, and wake-up calls (CC8101/CC8102...) at\n"
        "                            each extension's wake-up time by the exchange's clock,\n"
        "                            repeated every 5 minutes while attempts remain\n"
        "  --live-interval MS        the interval of the live reports in milliseconds\n"
        "  --live-script FILE        live reports from FILE instead: its lines in order, one\n"
        "                            per interval while switched on, nothing else (blank\n"
        "                            lines and lines beginning with # are skipped)\n"
        "  --state FILE              load the exchange's state from FILE (when it exists) and\n"
        "                            save it there at exit and on SIGINT/SIGTERM (JSON)\n"
        "  --seed N                  repeatable randomness (default: a random seed)\n"
        "\n"
        "Faults:\n"
        "  --garbage P               junk bytes before a line with probability P (0-1);\n"
        "                            never a line end and never the letter C\n"
        "  --split                   lines written in random pieces with short pauses\n"
        "  --silence-after S         stop answering and sending S seconds after the first\n"
        "                            client came\n"
        "  --drop-after S            close each TCP connection S seconds after it was made\n"
        "  --fault SPEC              a protocol fault, picked by name (any number of them):\n"
        "                              no-echo:CC:FF  a read (code CC, field FF or *) is\n"
        "                                answered without its echo\n"
        "                              no-answer:CC:FF  a command (a write) is carried out\n"
        "                                but not answered\n"
        "                              missing-items:CC:FF:A-B  a read's answer leaves out\n"
        "                                the items of indexes A to B\n"
        "                              refuse:CC:FF  a write is not carried out and is\n"
        "                                answered with the value kept\n"
        "  Faults are set and lifted while it runs by lines on its standard input:\n"
        "    fault add SPEC, fault remove SPEC, fault clear, fault list\n"
        "  each answered by one line on its standard output.\n"
        "\n"
        "  -v, --verbose             every line in and out, and every ignored command, on stderr\n"
        "  -h, --help                this text\n");
}

namespace {

// The non-blank lines of a text file with their line numbers, line ends removed; false
// when the file cannot be read or a line holds characters the link cannot carry.
bool readLinkLines(const QString &path, bool comments, QList<QPair<int, QString>> *lines, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Counts every physical line, skipped ones included, so messages point at the line as an
    // editor shows it.
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QByteArray bytes = file.readLine();
        // Chops all trailing CR and LF bytes, so files with LF, CRLF or stray CR line ends give
        // the same text.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // Blank means whitespace only; "#" lines are skipped only when comments is true, so in a
        // record file a "#" line is sent as a record.
        if (bytes.trimmed().isEmpty() || (comments && bytes.trimmed().startsWith('#')))
            continue;
        // Latin-1 maps every byte to exactly one character, so a byte above 0x7F cannot join its
        // neighbours into some other character before the check below.
        const QString text = QString::fromLatin1(bytes);
        // On refusal the lines gathered so far stay in *lines; both callers read into a local list
        // and only copy it out on success, so their outputs are untouched.
        if (!RecordOutbox::isRecordText(text)) {
            *error = QStringLiteral("%1 line %2: only printable ASCII can go over the link").arg(path).arg(lineNumber);
            return false;
        }
        lines->append({lineNumber, text});
    }
    return true;
}

} // namespace

// Records are kept as read, inner and edge spaces included, so a record file can test how the
// program handles badly padded records.
bool readRecordFile(const QString &path, QStringList *records, QStringList *warnings, QString *error)
{
    QList<QPair<int, QString>> lines;
    if (!readLinkLines(path, false, &lines, error))
        return false;
    QStringList list;
    for (const auto &[lineNumber, text] : lines) {
        // warnings may be null, in which case length mismatches are sent silently.
        if (text.size() != RecordGenerator::RecordLength && warnings)
            warnings->append(QStringLiteral("%1 line %2: %3 characters instead of %4; sent as it is")
                                 .arg(path).arg(lineNumber).arg(text.size()).arg(RecordGenerator::RecordLength));
        list.append(text);
    }
    *records = list;
    // Assigned only here, so on failure the caller's list keeps what it held before.
    return true;
}

// Unlike records, each script line is trimmed, so leading spaces and indentation do not reach the
// link.
bool readLiveScript(const QString &path, QStringList *lines, QString *error)
{
    QList<QPair<int, QString>> read;
    if (!readLinkLines(path, true, &read, error))
        return false;
    QStringList list;
    for (const auto &line : read)
        list.append(line.second.trimmed());
    *lines = list;
    return true;
}

} // namespace vivasim
