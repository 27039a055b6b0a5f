#pragma once

// A program folder for a benchmark, in a folder of its choice (on the disk, or on tmpfs to
// take the disk's syncs out of the figures), around a copy of a prepared Bill.db; the
// other files come from the templates when the databases are opened.

#include "TestHome.h"

#include "core/DataStores.h"
#include "core/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/vfs.h>

#include <cstdio>

// A program folder in `dir` around a copy of the filled Bill.db, its databases open as the
// program opens them (the window thread's connections).
class BenchFolder
{
public:
    BenchFolder(const QString &dir, const QString &filled) : m_dir(dir + QStringLiteral("/kelvan-bench-XXXXXX"))
    {
        if (!m_dir.isValid())
            return;
        m_paths = ProgramPaths::at(m_dir.path(), TestHome::templateDir());
        QDir().mkpath(m_paths.dataDir());
        const QString bill = m_paths.dataDir() + QStringLiteral("/Bill.db");
        m_ok = QFile::copy(filled, bill) && QFile::setPermissions(bill, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Reuses a folder made before (by another process).
    explicit BenchFolder(const QString &existing) : m_dir(existing)
    {
        m_dir.setAutoRemove(false);
        m_paths = ProgramPaths::at(existing, TestHome::templateDir());
        m_ok = QFileInfo::exists(m_paths.billDb());
    }
    ~BenchFolder() { closeDataStores(); }

    bool open()
    {
        QString detail;
        if (m_ok && openDataStores(m_paths, &detail) == StartupFailure::None)
            return true;
        std::fprintf(stderr, "cannot open the program folder %s: %s\n", qPrintable(m_dir.path()), qPrintable(detail));
        return false;
    }
    void keep() { m_dir.setAutoRemove(false); }
    const ProgramPaths &paths() const { return m_paths; }
    bool isValid() const { return m_ok; }

    static bool isTmpfs(const QString &dir)
    {
        constexpr long TmpfsMagic = 0x01021994;
        struct statfs s{};
        return statfs(QFile::encodeName(dir).constData(), &s) == 0 && long(s.f_type) == TmpfsMagic;
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ProgramPaths m_paths;
    bool m_ok = false;
};
