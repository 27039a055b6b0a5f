#include "billing/DestinationLookup.h"

#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QStringList>
#include <QtDebug>

Destination LocalDestination()
{
    return Destination{QStringLiteral("市话"), 5};
}

DestinationFinder::DestinationFinder(const QSqlDatabase &db)
    : m_query(db)
{
    // Every start of the number is a candidate; one indexed query finds the longest one
    // present. Unused places are bound to NULL, which matches nothing.
    QStringList marks;
    for (int i = 0; i < MaxDialledLength; ++i)
        marks.append(QStringLiteral("?"));
    m_query.setForwardOnly(true);
    m_prepared = m_query.prepare(QStringLiteral("SELECT csDest, csType FROM Dest WHERE csPre IN (%1) "
                                                "ORDER BY length(csPre) DESC, CsId LIMIT 1")
                                     .arg(marks.join(QLatin1Char(','))));
    if (!m_prepared)
        qWarning("Destination lookup: %s", qPrintable(m_query.lastError().text()));
}

Destination DestinationFinder::find(const QString &dialled, bool *ok)
{
    if (ok)
        *ok = true;
    const QString number = dialled.left(MaxDialledLength);
    if (number.isEmpty())
        return LocalDestination();
    if (!m_prepared) {
        failed(ok);
        return LocalDestination();
    }
    for (int i = 0; i < MaxDialledLength; ++i) {
        const qsizetype length = number.size() - i;
        m_query.bindValue(i, length > 0 ? QVariant(number.left(length)) : QVariant(QMetaType(QMetaType::QString)));
    }
    if (!m_query.exec()) {
        failed(ok);
        return LocalDestination();
    }
    m_failing = false;
    Destination found = LocalDestination();
    if (m_query.next())
        found = Destination{CutToGbBytes(m_query.value(0).toString(), DestinationNameBytes), m_query.value(1).toInt()};
    m_query.finish();
    return found;
}

void DestinationFinder::failed(bool *ok)
{
    if (ok)
        *ok = false;
    // Once per spell of failures, not once per call record.
    if (!m_failing)
        qWarning("Destination lookup: %s", qPrintable(m_query.lastError().text()));
    m_failing = true;
}

Destination LookupDestination(const QString &dialled)
{
    return DestinationFinder(Db::switchDb()).find(dialled);
}

QString CutToGbBytes(const QString &text, int maxBytes)
{
    QStringEncoder encoder("GB18030");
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
