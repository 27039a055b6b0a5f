#pragma once

#include <QMutex>
#include <QObject>
#include <QSqlError>
#include <QString>

#include <atomic>

// Whether Bill.db is known to be damaged, for the whole program.
//
// Every connection to Bill.db, on any thread (the writer, the window's reads, the rolling
// list, the call-charge readers), hands the errors it meets to noteError(). SQLite's
// corruption errors (SQLITE_CORRUPT, SQLITE_NOTADB) put the store into the damaged state
// at once: call records are no longer acknowledged (an acknowledgement promises a durable
// copy, which a damaged file cannot give; the exchange keeps the records), the windows show
// the red notice, and the writer runs PRAGMA quick_check on a fresh connection. Unlike a
// failed commit, the state is not cleared by the next commit that succeeds: only a passing
// quick_check (clear()) or a restart of the writer clears it.
class BillHealth : public QObject
{
    Q_OBJECT
public:
    // The one state of the program; it lives on the application's thread.
    static BillHealth &instance();

    // SQLITE_CORRUPT or SQLITE_NOTADB, extended codes included.
    static bool isDamageError(const QSqlError &error);
    static bool isDamageCode(int sqliteCode);

    // Any thread. Marks the store damaged when error says so; true then.
    bool noteError(const QSqlError &error);
    // The same for an SQLite result code and its text (statements run on the handle).
    bool noteCode(int sqliteCode, const QString &text);
    // Any thread: damage found some other way (quick_check).
    void markDamaged(const QString &detail);
    // Any thread: a passing check, or a new start. Nothing when not damaged.
    void clear();

    bool isDamaged() const { return m_damaged.load(); }
    // SQLite's own text of the damage first met.
    QString detail() const;

Q_SIGNALS:
    // On the application's thread, once for each change.
    void damageChanged(bool damaged, const QString &detail);

private:
    BillHealth();
    void announce();

    std::atomic_bool m_damaged{false};
    mutable QMutex m_lock; // guards m_detail
    QString m_detail;
};

// The texts of the damaged state.
namespace BillHealthTexts {
// The red notice: names the damage and what it means for the call records.
inline QString notice()
{
    return QStringLiteral("话单库 Bill.db 已损坏：话单暂不确认，由交换机保存，请检查或恢复话单库后重新启动");
}
} // namespace BillHealthTexts
