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

DestinationFinder::DestinationFinder(const QSqlDatabase &db)
    : m_db(db)
{
}

QSqlQuery *DestinationFinder::statement(int candidates)
{
    // Every start of the number is a candidate; one indexed query finds the longest one
    // present. One statement per number of candidates, each prepared the first time.
    std::optional<QSqlQuery> &q = m_queries[size_t(candidates - 1)];
    if (!q) {
        QStringList marks;
        for (int i = 0; i < candidates; ++i)
            marks.append(QStringLiteral("?"));
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT csDest, csType, csPre FROM Dest WHERE csPre IN (%1) "
                                          "ORDER BY length(csPre) DESC, CsId LIMIT 1")
                               .arg(marks.join(QLatin1Char(','))))) {
            m_error = query.lastError().text();
            return nullptr;
        }
        q = std::move(query);
    }
    return &*q;
}

void DestinationFinder::finish()
{
    for (std::optional<QSqlQuery> &q : m_queries) {
        if (q)
            q->finish();
    }
}

Destination DestinationFinder::find(const QString &dialled, bool *ok)
{
    if (ok)
        *ok = true;
    const QString number = dialled.left(MaxDialledLength);
    if (number.isEmpty())
        return LocalDestination();
    QSqlQuery *q = statement(int(number.size()));
    if (!q) {
        failed(ok);
        return LocalDestination();
    }
    for (int i = 0; i < number.size(); ++i)
        q->bindValue(i, number.left(number.size() - i));
    if (!q->exec()) {
        m_error = q->lastError().text();
        failed(ok);
        return LocalDestination();
    }
    m_failing = false;
    Destination found = LocalDestination();
    if (q->next())
        found = Destination{CutToGbBytes(q->value(0).toString(), DestinationNameBytes), q->value(1).toInt(),
                            q->value(2).toString()};
    q->finish();
    return found;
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
