#pragma once

#include "core/DataStores.h"
#include "core/ProgramPaths.h"

#include <QTemporaryDir>

// A temporary program folder for one test: fresh databases and ComInit.INI from the
// templates built beside the executables. openStores() opens both databases as the
// program does; the destructor closes them and removes the folder.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    bool isValid() const { return m_dir.isValid(); }
    const ProgramPaths &paths() const { return m_paths; }
    QString path() const { return m_dir.path(); }

    // Restores the files and opens both databases; true on success.
    bool openStores();
    void closeStores();

    // The template folder the build made.
    static QString templateDir();

private:
    QTemporaryDir m_dir;
    ProgramPaths m_paths;
    bool m_open = false;
};
