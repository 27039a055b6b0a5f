/*
 * Turns each wake-up report from the exchange into a count-down of the extension's attempts, a
 * stored WakeRecord row and an update of the day's list, and then signals. handle works in a fixed
 * order: check the sub-code and the extension index, read the attempt count, count down, insert
 * the row, reload the list, mark and signal a failed last attempt, and emit recorded. The clock
 * defaults to the current local time and can be replaced through setClock. Until setExtensions is
 * called, handle ignores every report.
 */
#include "monitor/WakeUpRecorder.h"

#include "core/Database.h"
#include "core/TextHelpers.h"
#include "core/TimeHelpers.h"
#include "params/extensions/ExtensionModel.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

constexpr int Answered = 1;
constexpr int NotAnswered = 2;

} // namespace

WakeUpRecorder::WakeUpRecorder(QObject *parent)
    : QObject(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString WakeUpRecorder::wakeTimeText(const QString &text)
{
    const QStringView view(text);
    // Text shorter than eight characters yields an empty result; characters after the eighth are
    // ignored.
    if (view.size() < 8)
        return QString();
    // For "0005061E" the hour is 0x06 and the minute 0x1E, giving "6:30".
    const auto hour = Num::hex(view.mid(4, 2));
    const auto minute = Num::hex(view.mid(6, 2));
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return QString();
    return QStringLiteral("%1:%2").arg(*hour).arg(*minute);
}

bool WakeUpRecorder::reloadList()
{
    // The listed day comes from the clock, so a replaced clock decides which day is shown.
    return m_model.reload(m_clock().date());
}

void WakeUpRecorder::handle(int subCode, const QString &text)
{
    if (subCode != Answered && subCode != NotAnswered)
        return;
    const QStringView digits = QStringView(text).left(4);
    const auto index = digits.size() == 4 ? Num::hex(digits) : std::nullopt;
    // A null extension model, an index that is not hexadecimal, or one at or above the equipped
    // count drops the report before anything is counted or stored.
    if (!index || !m_extensions || *index >= m_extensions->equipped())
        return;
    const int physical = int(*index);

    // The count before this attempt decides whether it was the last one ("FF" never is).
    const QString count = m_extensions->record(physical)[Ext::WakeType].trimmed();
    // Text that is not hexadecimal also yields no count, so it never counts as a last attempt.
    const auto n = count.compare(QLatin1String("FF"), Qt::CaseInsensitive) == 0 ? std::nullopt : Num::hex(count);
    // A count of 0 or 1 before the attempt marks it as the last; for example "01" is last and "02"
    // is not.
    const bool last = n && *n < 2;
    // Counts down before the insert, so the count-down holds even when the row cannot be stored.
    m_extensions->wakeUpAttempt(text);

    // One timestamp serves both the stored row and the day check below.
    const QDateTime now = m_clock();
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("INSERT INTO WakeRecord (CsTime, CsWakeType, CsIndex, CsCode, CsWakeTime, CsInfo) "
                             "VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(DbTime::text(now));
    q.addBindValue(subCode);
    // Stored in decimal: index 0x000A becomes "10".
    q.addBindValue(QString::number(physical));
    // A null text would be bound as SQL NULL; the columns hold text, never NULL.
    const auto textValue = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
    q.addBindValue(textValue(m_extensions->flexibleNumber(physical)));
    q.addBindValue(textValue(wakeTimeText(text)));
    q.addBindValue(QStringLiteral("叫醒"));
    qint64 id = -1;
    if (q.exec()) {
        id = q.lastInsertId().toLongLong();
    } else {
        std::fprintf(stderr, "kelvan: wake-up record of extension %d not stored: %s\n", physical,
                     q.lastError().text().toUtf8().constData());
    }

    // Reloads when the list shows another day (the first report after midnight) or when a row was
    // stored; a failed insert on the same day leaves the list as it is.
    if (m_model.day() != now.date() || id >= 0)
        m_model.reload(now.date());
    if (last && subCode == NotAnswered) {
        // Only a stored row can be marked; the signal below is sent even without one.
        if (id >= 0)
            m_model.markLastAttempt(id);
        Q_EMIT lastAttemptFailed(physical);
    }
    // Sent for every report that got past the index check, whether or not its row was stored.
    Q_EMIT recorded(physical, subCode);
}
