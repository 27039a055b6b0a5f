#include "billing/DestinationLookup.h"

#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QStringList>
#include <QtDebug>

Destination LocalDestination()
{
    return Destination{QStringLiteral("市话"), 5, QString()};
}

namespace {

std::atomic<quint64> destinationGeneration{1};

} // namespace

void DestinationTableChanged()
{
    destinationGeneration.fetch_add(1, std::memory_order_acq_rel);
}

quint64 DestinationTableGeneration()
{
    return destinationGeneration.load(std::memory_order_acquire);
}

DestinationFinder::DestinationFinder(const QSqlDatabase &db)
    : m_db(db)
{
}

void DestinationFinder::finish()
{
    m_byPrefix.clear();
    m_loaded = false;
}

bool DestinationFinder::load()
{
    // The generation is taken before the table is read: a change committed meanwhile
    // leaves a newer generation behind, and the next lookup reads again.
    const quint64 generation = DestinationTableGeneration();
    if (m_loaded && generation == m_generation)
        return true;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT csPre, csDest, csType FROM Dest ORDER BY CsId"))) {
        m_error = q.lastError().text();
        return false;
    }
    QHash<QString, Destination> rows;
    int longest = 0;
    while (q.next()) {
        const QString prefix = q.value(0).toString();
        // Only the first row of a prefix counts; an empty prefix or one longer than any
        // number looked up never matches.
        if (prefix.isEmpty() || prefix.size() > MaxDialledLength || rows.contains(prefix))
            continue;
        rows.insert(prefix, Destination{CutToGbBytes(q.value(1).toString(), DestinationNameBytes), q.value(2).toInt(),
                                        prefix});
        longest = qMax(longest, int(prefix.size()));
    }
    if (q.lastError().isValid()) {
        m_error = q.lastError().text();
        return false;
    }
    m_byPrefix.swap(rows);
    m_longest = longest;
    m_generation = generation;
    m_loaded = true;
    return true;
}

Destination DestinationFinder::find(const QString &dialled, bool *ok)
{
    if (ok)
        *ok = true;
    if (!load()) {
        failed(ok);
        return LocalDestination();
    }
    m_failing = false;
    // The longest start of the number that is a prefix of the table.
    for (qsizetype n = qMin(dialled.size(), qsizetype(m_longest)); n > 0; --n) {
        const auto it = m_byPrefix.constFind(QString::fromRawData(dialled.constData(), n));
        if (it != m_byPrefix.constEnd())
            return *it;
    }
    return LocalDestination();
}

void DestinationFinder::failed(bool *ok)
{
    if (ok)
        *ok = false;
    // Once per spell of failures, not once per call record.
    if (!m_failing)
        qWarning("Destination lookup: %s", qPrintable(m_error));
    m_failing = true;
}

Destination LookupDestination(const QString &dialled)
{
    return DestinationFinder(Db::switchDb()).find(dialled);
}

QString CutToGbBytes(const QString &text, int maxBytes)
{
    // One encoder per thread: it is made once, and every call starts it afresh.
    thread_local QStringEncoder encoder("GB18030");
    encoder.resetState();
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // One whole character: a surrogate pair counts as one.
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()
                                 && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, width);
        int bytes;
        if (encoder.isValid())
            bytes = int(QByteArray(encoder.encode(ch)).size());
        else
            bytes = ch.front().unicode() < 0x80 ? 1 : (width == 2 ? 4 : 2);
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += width;
    }
    return text.left(i);
}
