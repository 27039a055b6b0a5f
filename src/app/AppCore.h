#pragma once

#include "app/AppOptions.h"
#include "core/DataStores.h"
#include "core/ProgramPaths.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Everything of the program that is not a window: the program folder, the two databases,
// the operators, the parameter families, the link and the call-record intake. The windows
// and --headless both run on one AppCore.
class AppCore : public QObject
{
    Q_OBJECT
public:
    explicit AppCore(const AppOptions &options, QObject *parent = nullptr);
    ~AppCore() override;

    // The loading sequence: restore missing files from the templates, open both databases,
    // log in the default operator, load every parameter family from its table, then read
    // the link settings and open the link. Returns the failure that ends the program;
    // failureDetail() explains it for the log.
    StartupFailure initMain();
    QString failureDetail() const { return m_failureDetail; }

    // The exit sequence after the operator confirmed it: the link goes to "not connected",
    // timers stop, the port closes, the databases close. Safe to call twice.
    void shutdown();

    const AppOptions &options() const { return m_options; }
    const ProgramPaths &paths() const { return m_paths; }

Q_SIGNALS:
    // A step of the loading sequence begins (for the splash).
    void loadingStep(const QString &text);

private:
    struct LoadStep
    {
        QString text;
        std::function<bool()> run; // false: the program cannot go on (F6)
    };
    std::vector<LoadStep> familySteps();

    AppOptions m_options;
    ProgramPaths m_paths;
    QString m_failureDetail;
    bool m_storesOpen = false;
};
