/*
 * Gives each test a temporary program folder with paths built from the template folder, and
 * remembers whether openStores succeeded so closeStores and the destructor close the data stores
 * only once.
 */
#include "TestHome.h"

#include <QCoreApplication>
#include <QtDebug>

TestHome::TestHome()
{
    m_paths = ProgramPaths::at(m_dir.path(), templateDir());
}

TestHome::~TestHome()
{
    closeStores();
}

QString TestHome::templateDir()
{
    // KELVAN_TEMPLATE_DIR, when set, replaces the folder named empty beside the test executable.
    const QString fromEnv = qEnvironmentVariable("KELVAN_TEMPLATE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/empty");
}

bool TestHome::openStores()
{
    QString detail;
    const StartupFailure failure = openDataStores(m_paths, &detail);
    if (failure != StartupFailure::None) {
        qWarning("TestHome: %s (%s)", qPrintable(startupFailureText(failure)), qPrintable(detail));
        // A failed open closes whatever it did open, and m_open stays false.
        closeDataStores();
        return false;
    }
    m_open = true;
    return true;
}

void TestHome::closeStores()
{
    if (m_open) {
        closeDataStores();
        m_open = false;
    }
}
