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

Destination LookupDestination(const QString &dialled)
{
    // Every start of the number is a candidate; one indexed query finds the longest
    // one present instead of one query per candidate.
    QStringList prefixes;
    for (qsizetype n = dialled.size(); n > 0; --n)
        prefixes.append(dialled.left(n));
    if (prefixes.isEmpty())
        return LocalDestination();

    QStringList marks;
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        marks.append(QStringLiteral("?"));
    QSqlQuery q(Db::switchDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT csDest, csType, csPre FROM Dest WHERE csPre IN (%1) "
                             "ORDER BY length(csPre) DESC, CsId LIMIT 1")
                  .arg(marks.join(QLatin1Char(','))));
    for (const QString &p : prefixes)
        q.addBindValue(p);
    if (!q.exec()) {
        qWarning("Destination lookup: %s", qPrintable(q.lastError().text()));
        return LocalDestination();
    }
    if (!q.next())
        return LocalDestination();
    return Destination{CutToGbBytes(q.value(0).toString(), DestinationNameBytes), q.value(1).toInt(),
                       q.value(2).toString()};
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
