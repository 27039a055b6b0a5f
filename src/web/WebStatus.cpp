#include "web/WebStatus.h"

// Every method takes the same mutex, so the window's thread can change the version or the sections
// while web threads copy a whole snapshot. Replacing a section keeps its first position, and
// removing one drops every section with that key.
void WebStatus::setVersion(const QString &version, const QDateTime &since)
{
    QMutexLocker lock(&m_mutex);
    m_snapshot.version = version;
    m_snapshot.since = since;
}

void WebStatus::setSection(const Section &section)
{
    QMutexLocker lock(&m_mutex);
    for (Section &s : m_snapshot.sections) {
        if (s.key == section.key) {
            s = section;
            return;
        }
    }
    m_snapshot.sections.append(section);
}

void WebStatus::removeSection(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_snapshot.sections.removeIf([&](const Section &s) { return s.key == key; });
}

WebStatus::Snapshot WebStatus::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot;
}
