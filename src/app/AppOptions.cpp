#include "app/AppOptions.h"

#include "billing/charges/ChargeExportCommand.h"
#include "store/StoreCommand.h"
#include "core/TextHelpers.h"

AppOptions AppOptions::parse(const QStringList &arguments)
{
    AppOptions o;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--home")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                o.error = QStringLiteral("--home needs a folder");
                return o;
            }
            o.home = arguments.at(++i);
        } else if (arg.startsWith(QLatin1String("--home="))) {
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
        } else if (HasSwitch(QStringLiteral("rt"), {arg})) {
            o.rightsEditable = true;
        } else {
            o.error = QStringLiteral("unknown argument: %1").arg(arg);
            return o;
        }
    }
    if (o.headless && !o.screenshot.isEmpty())
        o.error = QStringLiteral("--screenshot needs windows, not --headless");
    return o;
}

QString AppOptions::usage()
{
    return QStringLiteral(
        "Usage: kelvan [--home DIR] [--headless] [--demo] [-rt] [--screenshot FILE]\n"
        "       kelvan --help | --version\n"
        "       kelvan [--home DIR] --export records|callers|classes [options] --out FILE|-\n"
        "       kelvan [--home DIR] --backup FOLDER | --restore FILE\n"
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
        "  --screenshot FILE\n"
        "               with windows: save a PNG picture of the main window to FILE\n"
        "               once the link has stood for a few seconds, then exit\n"
        "               (the program folder's own files are refused, as for --out)\n"
        "  --help       this text\n"
        "  --version    print the version and exit\n")
        + ChargeExportCommand::usage() + StoreCommand::usage();
}
