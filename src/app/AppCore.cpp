#include "app/AppCore.h"

#include "core/Operators.h"

AppCore::AppCore(const AppOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_paths(ProgramPaths::resolve(options.home))
{
}

AppCore::~AppCore()
{
    shutdown();
}

std::vector<AppCore::LoadStep> AppCore::familySteps()
{
    // One step per parameter family, in the order the families depend on each other:
    // system parameters first (they size the others), then night service, discount
    // periods, deposit grades, routes, trunk groups, prefixes, extensions, trunks and
    // accounts. A family that is not built yet has no step.
    return {};
}

StartupFailure AppCore::initMain()
{
    Q_EMIT loadingStep(QStringLiteral("正在打开数据库…"));
    const StartupFailure stores = openDataStores(m_paths, &m_failureDetail);
    if (stores != StartupFailure::None) {
        closeDataStores();
        return stores;
    }
    m_storesOpen = true;

    LoadDefaultLogin();

    for (const LoadStep &step : familySteps()) {
        Q_EMIT loadingStep(step.text);
        if (!step.run()) {
            m_failureDetail = QStringLiteral("loading failed: %1").arg(step.text);
            return StartupFailure::F6;
        }
    }

    Q_EMIT loadingStep(QStringLiteral("正在连接交换机…"));
    return StartupFailure::None;
}

void AppCore::shutdown()
{
    if (m_storesOpen) {
        closeDataStores();
        m_storesOpen = false;
    }
}
