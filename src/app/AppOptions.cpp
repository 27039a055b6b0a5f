/*
 * Turns kelvan's command-line arguments into an AppOptions and builds the help text. parse reads
 * the arguments from left to right. It stops at the first one it cannot read and leaves the reason
 * in error. If every argument was read, it then refuses switches that cannot run together. usage
 * joins the program's own text with the texts of the export, store and central commands.
 */
#include "app/AppOptions.h"

#include "billing/charges/ChargeExportCommand.h"
#include "store/StoreCommand.h"
#include "central/CentralCommand.h"
#include "core/TextHelpers.h"

// --help and --version only set their flags and do not end the reading, so the arguments after
// them are still checked.
AppOptions AppOptions::parse(const QStringList &arguments)
{
    AppOptions o;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--home")) {
            // A missing or empty value is an error, but the value may itself start with dashes:
            // "--home --demo" takes "--demo" as the folder.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                o.error = QStringLiteral("--home needs a folder");
                return o;
            }
            // ++i uses up the value, so the loop does not read it again as an argument.
            o.home = arguments.at(++i);
        } else if (arg.startsWith(QLatin1String("--home="))) {
            // Seven is the length of "--home=", so "--home=/srv/k" gives "/srv/k", while "--home="
            // alone leaves the folder empty and is refused.
            o.home = arg.mid(7);
            if (o.home.isEmpty()) {
                o.error = QStringLiteral("--home needs a folder");
                return o;
            }
        } else if (arg == QLatin1String("--headless")) {
            o.headless = true;
        } else if (arg == QLatin1String("--demo")) {
            o.demo = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
        } else if (arg == QLatin1String("--version")) {
            o.version = true;
        } else if (arg == QLatin1String("--screenshot")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                o.error = QStringLiteral("--screenshot needs a file");
                return o;
            }
            o.screenshot = arguments.at(++i);
        } else if (arg == QLatin1String("--web-port")) {
            bool ok = false;
            // With no value left the port is -1, which fails the range check just as a non-number
            // does: "--web-port 8080" gives 8080, while "--web-port abc" or "--web-port 70000"
            // gives the error.
            const int port = i + 1 < arguments.size() ? arguments.at(i + 1).toInt(&ok) : -1;
            if (!ok || port < 0 || port > 65535) {
                o.error = QStringLiteral("--web-port needs a port number 0-65535");
                return o;
            }
            o.webPort = port;
            // The value is skipped only after it was accepted.
            ++i;
        } else if (arg == QLatin1String("--set-password")) {
            // A name of only spaces is refused, but a name that passes is kept as written, spaces
            // included.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).trimmed().isEmpty()) {
                o.error = QStringLiteral("--set-password needs an operator's name");
                return o;
            }
            o.setPassword = arguments.at(++i);
        } else if (HasSwitch(QStringLiteral("rt"), {arg})) {
            o.rightsEditable = true;
        } else {
            // Any other argument ends the reading at once, so nothing after it is checked.
            o.error = QStringLiteral("unknown argument: %1").arg(arg);
            return o;
        }
    }
    // webPort stays -1 unless --web-port was given. A port of 0 therefore still counts as given
    // and conflicts with --set-password.
    if (!o.setPassword.isEmpty() && (o.headless || o.demo || !o.screenshot.isEmpty() || o.webPort >= 0))
        o.error = QStringLiteral("--set-password goes with --home only");
    else if (o.headless && !o.screenshot.isEmpty())
        o.error = QStringLiteral("--screenshot needs windows, not --headless");
    return o;
}

QString AppOptions::usage()
{
    // The program's own lines come first, then each command's usage text in the order export,
    // store, central.
    return QStringLiteral(
        "Usage: kelvan [--home DIR] [--headless] [--demo] [-rt] [--web-port N] [--screenshot FILE]\n"
        "       kelvan [--home DIR] --set-password NAME\n"
        "       kelvan --help | --version\n"
        "       kelvan [--home DIR] --export records|callers|classes [options] --out FILE|-\n"
        "       kelvan [--home DIR] --backup FOLDER | --restore FILE\n"
        "       kelvan [--home DIR] --central-setup --admin-user NAME --admin-password-file FILE\n"
        "       kelvan [--home DIR] --central-adopt-site\n"
        "\n"
        "Kelvan runs a Vesk-VivA telephone exchange: its settings, call records, live state\n"
        "and call charges.\n"
        "\n"
        "  --home DIR   program folder with ComInit.INI and Data/ (default: KELVAN_HOME,\n"
        "               else ~/.local/share/Kelvan when installed, the folder of the\n"
        "               executable in a build folder); missing files are restored from\n"
        "               the templates (empty/ beside the executable, or\n"
        "               /usr/share/kelvan/empty when installed)\n"
        "  --headless   no windows: keep the link, collect call records, log to stderr;\n"
        "               stops on SIGINT or SIGTERM\n"
        "  --demo       start the exchange stand-in viva-sim on a free loopback port and\n"
        "               connect to it (in a temporary program folder unless --home is given)\n"
        "  -rt, /rt     make the rights tree editable for every operator\n"
        "  --web-port N the web view's port for this run, in place of Port of [Web] in\n"
        "               Kelvan.ini (0: any free port; the address is logged)\n"
        "  --set-password NAME\n"
        "               set the password of the operator NAME from standard input (asked\n"
        "               twice on a terminal, one line from a pipe), then exit; the web\n"
        "               view's logins need one\n"
        "  --screenshot FILE\n"
        "               with windows: save a PNG picture of the main window to FILE\n"
        "               once the link has stood for a few seconds, then exit\n"
        "               (the program folder's own files are refused, as for --out)\n"
        "  --help       this text\n"
        "  --version    print the version and exit\n")
        + ChargeExportCommand::usage() + StoreCommand::usage() + CentralCommand::usage();
}
