// Kelvan: the PC side of a Vesk-VivA telephone exchange.
//
// Windowed (default): splash, loading sequence, outer window.
// --headless: the same logic without windows, messages on stderr, ends on SIGINT/SIGTERM.

#include "app/AppCore.h"
#include "app/AppOptions.h"
#include "app/SignalWatcher.h"
#include "app/SingleInstance.h"
#include "billing/charges/ChargeExportCommand.h"
#include "central/CentralCommand.h"
#include "central/CentralExport.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/OutputTarget.h"
#include "operators/SetPasswordCommand.h"
#include "operators/TFormEditReg.h"
#include "link/DropCounts.h"
#include "params/extensions/ExtEditDialog.h"
#include "store/StoreCommand.h"
#include "ui/TfrmUflash.h"
#include "ui/TfrmUmain.h"
#include "ui/WidgetPrompter.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

void printErr(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// The refusal of a second copy, naming the copy that runs where its lock file tells.
QString otherCopyText(const SingleInstance &guard, const QString &home)
{
    QString text = QStringLiteral("kelvan: another copy is already running for %1").arg(home);
    if (guard.otherProcessId() > 0)
        text += QStringLiteral(" (process %1)").arg(guard.otherProcessId());
    return text;
}

// With KELVAN_REPORT_FIRST_PAINT set, the first paint of the main window writes one line to
// stderr ("kelvan: first paint of the main window"), for the benchmark that times the
// windowed start from outside.
class FirstPaintReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            printErr(QStringLiteral("kelvan: first paint of the main window"));
            watched->removeEventFilter(this);
        }
        return false;
    }
};

// --screenshot FILE is a path a person chose: it goes by the rule for such paths (the
// program folder's own files refused, a pipe or device written in place). Empty when it may
// be written, else the reason.
QString screenshotRefusal(const QString &file, const ProgramPaths &paths)
{
    OutputRequest request(file);
    request.folder = paths;
    const OutputTarget target = OutputTarget::resolve(request);
    return target.refused() ? target.refusal() : QString();
}

// The picture as PNG, written by that rule; empty when written, else the reason.
QString saveScreenshot(QWidget *window, const QString &file, const ProgramPaths &paths)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!window || !window->grab().save(&buffer, "PNG"))
        return QStringLiteral("the picture could not be made");
    OutputRequest request(file);
    request.folder = paths;
    // A pipe nobody reads fails at once instead of holding the window's thread.
    request.waitForReader = false;
    OutputFile out(request);
    if (!out.open() || !out.write(png) || !out.commit())
        return out.errorString();
    return QString();
}

// --screenshot: the main window as a new user sees it, once the link has stood long enough
// for the live monitor to fill, saved as PNG; then the program ends (status 0, or 1 when
// the link never came up or the file cannot be written).
void screenshotWhenReady(AppCore &core, QWidget *window, const QString &file)
{
    constexpr int SettleMs = 12000;
    constexpr int GiveUpMs = 90000;
    const QPointer<QWidget> target(window);
    auto *settle = new QTimer(window);
    settle->setSingleShot(true);
    settle->setInterval(SettleMs);
    const ProgramPaths paths = core.paths();
    QObject::connect(settle, &QTimer::timeout, window, [target, file, paths] {
        const QString error = saveScreenshot(target.data(), file, paths);
        printErr(error.isEmpty() ? QStringLiteral("kelvan: screenshot saved to %1").arg(file)
                                 : QStringLiteral("kelvan: cannot write the screenshot %1: %2").arg(file, error));
        QCoreApplication::exit(error.isEmpty() ? 0 : 1);
    });
    const auto startWhenConnected = [&core, settle] {
        if (core.link().state() == LinkState::Connected && !settle->isActive())
            settle->start();
    };
    QObject::connect(&core.link(), &ExchangeLink::linkStateChanged, settle, startWhenConnected);
    startWhenConnected();
    QTimer::singleShot(GiveUpMs, window, [settle] {
        if (settle->isActive())
            return;
        printErr(QStringLiteral("kelvan: no screenshot: the link did not come up"));
        QCoreApplication::exit(1);
    });
}

int runHeadless(int argc, char **argv, const AppOptions &options)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(AppInfo::title());
    AppCore core(options);

    SingleInstance guard(core.paths().home(), core.paths().dataDir());
    switch (guard.claim()) {
    case SingleInstance::Claim::Running:
        break;
    case SingleInstance::Claim::OtherCopy:
        printErr(otherCopyText(guard, core.paths().home()));
        return 0;
    case SingleInstance::Claim::CannotLock:
        printErr(AppInfo::title() + QStringLiteral(": ") + startupFailureText(StartupFailure::F7));
        printErr(QStringLiteral("kelvan: ") + guard.lockError());
        return startupFailureExitCode(StartupFailure::F7);
    }

    const StartupFailure failure = core.initMain();
    if (failure != StartupFailure::None) {
        printErr(AppInfo::title() + QStringLiteral(": ") + startupFailureText(failure));
        if (!core.failureDetail().isEmpty())
            printErr(QStringLiteral("kelvan: ") + core.failureDetail());
        return startupFailureExitCode(failure);
    }
    printErr(QStringLiteral("kelvan: running headless in %1").arg(core.paths().home()));

    // What the link dropped, so that input that never made a message leaves a trace.
    const auto printDrops = [&core] {
        printErr(QStringLiteral("kelvan: dropped link input: ") + DropCountsText(core.link().dropCounts()));
        if (core.relay().droppedRecords() > 0)
            printErr(QStringLiteral("kelvan: relay dropped %1 records for want of room").arg(core.relay().droppedRecords()));
    };
    SignalWatcher watcher;
    watcher.watchReportSignal();
    QObject::connect(&watcher, &SignalWatcher::reportRequested, &app, printDrops);
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, [&](int sig) {
        printErr(QStringLiteral("kelvan: signal %1, stopping").arg(sig));
        core.shutdown();
        app.quit();
    });
    const int rc = app.exec();
    core.shutdown();
    printDrops();
    return rc;
}

int runWindowed(int argc, char **argv, const AppOptions &options)
{
    QApplication app(argc, argv);
    app.setApplicationName(AppInfo::title());
    app.setQuitOnLastWindowClosed(true);

    WidgetPrompter prompter;
    Prompter::install(&prompter);
    TFormEditReg::installAsLoginAsker();
    ExtEditDialog::install();

    AppCore core(options);
    if (!options.screenshot.isEmpty()) {
        // Decided before anything starts: a refused file costs no start-up.
        const QString refusal = screenshotRefusal(options.screenshot, core.paths());
        if (!refusal.isEmpty()) {
            printErr(QStringLiteral("kelvan: cannot write the screenshot %1: %2").arg(options.screenshot, refusal));
            return 1;
        }
    }
    SingleInstance guard(core.paths().home(), core.paths().dataDir());
    switch (guard.claim()) {
    case SingleInstance::Claim::Running:
        break;
    case SingleInstance::Claim::OtherCopy:
        printErr(otherCopyText(guard, core.paths().home()) + QStringLiteral("; brought it forward"));
        return 0;
    case SingleInstance::Claim::CannotLock: {
        // Nothing of the program folder is touched: the databases are not even opened.
        printErr(QStringLiteral("kelvan: ") + guard.lockError());
        ShowMessage(startupFailureText(StartupFailure::F7) + QStringLiteral("\n\n") + guard.lockError(),
                    AppInfo::title(), Prompter::Icon::Critical);
        Prompter::install(nullptr);
        return startupFailureExitCode(StartupFailure::F7);
    }
    }

    auto splash = std::make_unique<TfrmUflash>();
    splash->show();
    QObject::connect(&core, &AppCore::loadingStep, splash.get(), &TfrmUflash::showStep);
    app.processEvents();

    // A session that ends (SIGTERM, Ctrl+C in the terminal) stops the program cleanly,
    // without the exit question.
    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, [&](int sig) {
        printErr(QStringLiteral("kelvan: signal %1, stopping").arg(sig));
        core.shutdown();
        app.exit(0); // exit(), not quit(): quit() would ask the windows, and so the operator
    });

    std::unique_ptr<TfrmUmain> mainForm;
    int exitCode = 0;
    QTimer::singleShot(0, &app, [&] {
        const StartupFailure failure = core.initMain();
        if (failure != StartupFailure::None) {
            splash->close();
            if (!core.failureDetail().isEmpty())
                printErr(QStringLiteral("kelvan: ") + core.failureDetail());
            // The reason under the fixed text, so the operator can tell a damaged file from
            // one that cannot be written.
            QString text = startupFailureText(failure);
            if (!core.failureDetail().isEmpty())
                text += QStringLiteral("\n\n") + core.failureDetail();
            ShowMessage(text, AppInfo::title(), Prompter::Icon::Critical);
            exitCode = startupFailureExitCode(failure);
            app.exit(exitCode);
            return;
        }
        mainForm = std::make_unique<TfrmUmain>(core);
        QObject::connect(&guard, &SingleInstance::activationRequested, mainForm.get(), &TfrmUmain::bringToFront);
        if (!qEnvironmentVariableIsEmpty("KELVAN_REPORT_FIRST_PAINT"))
            mainForm->installEventFilter(new FirstPaintReporter(mainForm.get()));
        mainForm->show();
        splash->finish(mainForm.get());
        if (!options.screenshot.isEmpty())
            screenshotWhenReady(core, mainForm.get(), options.screenshot);
    });

    const int rc = app.exec();
    mainForm.reset();
    core.shutdown();
    Prompter::install(nullptr);
    return exitCode ? exitCode : rc;
}

// kelvan --export ...: one query written to a file, beside a running program.
int runExport(int argc, char **argv, const QStringList &args)
{
    ChargeExportCommand command;
    const QString error = ChargeExportCommand::parse(args, &command);
    if (!error.isEmpty()) {
        printErr(error);
        return ExportExit::BadArguments;
    }
    // stderr carries the result for the job that runs this: the toolkit's own notes stay out.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            printErr(text);
    });
    std::unique_ptr<QCoreApplication> app;
    if (command.format == ChargeExportCommand::Format::Pdf) {
        // A PDF needs fonts, not a display: nightly jobs have none.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const ProgramPaths paths = ProgramPaths::resolve(command.home);
    QString message;
    const int rc = command.central ? CentralExport::run(command, paths, &message) : command.run(paths, &message);
    if (rc != ExportExit::Ok)
        printErr(message);
    return rc;
}

// The program folder's lock file, by the rule the single-instance guard follows: the one
// place that --restore asks.
QString folderLockPath(const QString &home)
{
    return SingleInstance(home).lockFilePath();
}

// kelvan --backup FOLDER / --restore FILE: the databases of a program folder, without windows
// and without the link.
int runStoreCommand(int argc, char **argv, const QStringList &args)
{
    StoreCommand command;
    const QString error = StoreCommand::parse(args, &command);
    if (!error.isEmpty()) {
        printErr(QStringLiteral("kelvan: ") + error);
        return StoreExit::BadArguments;
    }
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            printErr(text);
    });
    QCoreApplication app(argc, argv);
    const ProgramPaths paths = ProgramPaths::resolve(command.home);
    QStringList lines;
    QString message;
    const int rc = command.run(paths, folderLockPath(paths.home()), &lines, &message);
    for (const QString &line : std::as_const(lines))
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    if (rc != StoreExit::Ok)
        printErr(message);
    return rc;
}

// kelvan --central-setup / --central-adopt-site: the group's central store, without windows
// and without the link.
int runCentralCommand(int argc, char **argv, const QStringList &args)
{
    CentralCommand command;
    const QString error = CentralCommand::parse(args, &command);
    if (!error.isEmpty()) {
        printErr(QStringLiteral("kelvan: ") + error);
        return CentralExit::BadArguments;
    }
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            printErr(text);
    });
    QCoreApplication app(argc, argv);
    const ProgramPaths paths = ProgramPaths::resolve(command.home);
    // Taking a site over rewrites Bill.db: never beside a running program.
    std::unique_ptr<SingleInstance> guard;
    if (command.action == CentralCommand::Action::Adopt) {
        guard = std::make_unique<SingleInstance>(paths.home());
        switch (guard->claim()) {
        case SingleInstance::Claim::Running:
            break;
        case SingleInstance::Claim::OtherCopy:
            printErr(QStringLiteral("kelvan: 请先关闭在 %1 运行的 Kelvan").arg(paths.home()));
            return CentralExit::Running;
        case SingleInstance::Claim::CannotLock:
            // Without a lock nothing tells whether a program runs on the folder.
            printErr(QStringLiteral("kelvan: ") + guard->lockError());
            return CentralExit::Failed;
        }
    }
    QStringList lines;
    QString message;
    const int rc = command.run(paths, &lines, &message);
    for (const QString &line : std::as_const(lines))
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    if (rc != CentralExit::Ok)
        printErr(QStringLiteral("kelvan: ") + message);
    return rc;
}

// kelvan --set-password NAME: one operator's password from standard input.
int runSetPassword(int argc, char **argv, const AppOptions &options)
{
    QCoreApplication app(argc, argv);
    const ProgramPaths paths = ProgramPaths::resolve(options.home);
    QString message;
    const bool terminal = isatty(fileno(stdin)) != 0;
    const int rc = SetPasswordCommand::run(paths, options.setPassword, stdin, stderr, terminal, &message);
    printErr(message);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    // A file-size limit makes a write fail (and the failure is reported) instead of ending
    // the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (ChargeExportCommand::requested(args) && !args.contains(QStringLiteral("--help")))
        return runExport(argc, argv, args);
    if (StoreCommand::requested(args) && !args.contains(QStringLiteral("--help")))
        return runStoreCommand(argc, argv, args);
    if (CentralCommand::requested(args) && !args.contains(QStringLiteral("--help")))
        return runCentralCommand(argc, argv, args);
    const AppOptions options = AppOptions::parse(args);
    if (!options.error.isEmpty()) {
        printErr(QStringLiteral("kelvan: ") + options.error);
        printErr(AppOptions::usage());
        return 2;
    }
    if (options.version) {
        std::fprintf(stdout, "kelvan %s\n", AppInfo::version().toUtf8().constData());
        return 0;
    }
    if (options.help) {
        std::fprintf(stdout, "%s", AppOptions::usage().toUtf8().constData());
        return 0;
    }
    if (!options.setPassword.isEmpty())
        return runSetPassword(argc, argv, options);
    return options.headless ? runHeadless(argc, argv, options) : runWindowed(argc, argv, options);
}
