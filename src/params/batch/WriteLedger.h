#pragma once

#include "link/ExchangeLink.h"
#include "params/batch/LedgerTypes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <optional>


// The one ledger of what was sent to the exchange and not yet answered, beside the batch
// session. Every family that talks to the exchange registers a LedgerSource (what its
// commands write or read); its decoder reports each value it applies (answered()); pages
// read the cells' marks from here and keep none of their own.
//
// Feeding. The ledger follows the link: every command the link sends (commandSent) is read
// by the sources, and each setting it covers gets an entry, pending from that moment. A
// batch run queues its commands first (queueRun): their settings are marked at once, and
// each entry turns pending when the session sends its command. A command sent while the
// link is not up is unconfirmed at once.
//
// Clearing. A value the exchange reports for a setting settles its open reads; its answer
// to a write also settles the oldest open write by the value sent (decoded values are
// compared, so "07" and "7" agree). An answer
// with another value for a written field is a refusal: the entry stays in the list as
// refused, with the value the exchange kept, and refused() tells the text
// "交换机未接受：" + field + " " + sent + " → " + kept. A report (the answer to a read)
// clears reads only. For a field the exchange sets for a block of rows, a difference is
// kept aside and becomes a refusal only when the answer time passes without the value sent.
//
// Time. One timer a second (tick()) turns the entries that have waited the answer time
// ([Exchange] AnswerSeconds, 5 s by default) unconfirmed; a link loss turns every pending
// (and queued) entry unconfirmed at once. Nothing is sent again by itself: the list keeps
// unconfirmed and refused entries until the operator sends them again (resend, under the
// right that guards the field) or dismisses them (dismiss, logged).
//
// Everything is a hash lookup by family, row and field, or a walk of a queue ordered by
// the time sent; nothing waits.
class WriteLedger : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultAnswerSeconds = 5;
    static constexpr int TickMs = 1000;

    enum class State { Queued, Pending, Unconfirmed, Refused };

    struct Entry
    {
        quint64 id = 0;
        LedgerKey key;
        bool read = false;
        QString command;   // as composed ("22*03*0005*07"), for sending again
        QString wire;      // as it travels, without "CC" ("2203000507")
        QString value;     // a write's value sent, decoded
        QString origin;    // who sent it ("批处理", "入住 8012", ...); empty for a single edit
        State state = State::Queued;
        qint64 sentMs = 0; // 0: never sent
        QString kept;      // refused: the exchange's value
        QString seen;      // a block field: a differing value seen meanwhile
        int blockSize = 0;
        int run = 0;       // the batch run that queued it (0: none)
        int runCommand = -1;
    };

    // How a cell shows its setting.
    enum class Mark { None, Sent, Read };
    struct Cell
    {
        Mark mark = Mark::None;
        bool unconfirmed = false;
    };

    // The commands of a batch run and their outcome so far.
    struct RunCounts
    {
        int commands = 0;    // queued by the run
        int sent = 0;        // gone out at least once
        int confirmed = 0;   // sent, and every setting answered with its value
        int unanswered = 0;  // sent, and some setting still without an answer
        int refused = 0;     // sent, and some setting answered with another value
        int open = 0;        // entries still waiting (queued, pending or unconfirmed)
        bool settled = true; // nothing of the run is queued or pending
    };

    explicit WriteLedger(QObject *parent = nullptr);
    ~WriteLedger() override;

    // Follows the link (its sent commands, its loss) and sends through it. The link must
    // outlive the ledger or be detached with attach(nullptr).
    void attach(ExchangeLink *link);
    ExchangeLink *link() const { return m_link; }

    // A family's source (not owned; it must outlive the ledger or be removed).
    void addSource(LedgerSource *source);
    void removeSource(LedgerSource *source);
    const LedgerSource *sourceOf(int family) const;

    void setAnswerSeconds(int seconds);
    int answerSeconds() const { return m_answerMs / 1000; }
    // The clock, in milliseconds (tests give their own).
    void setClock(std::function<qint64()> now);
    qint64 now() const { return m_now(); }

    // ---- feeding ---------------------------------------------------------------------

    // A command left for the exchange (the link's commandSent). linkUp false: the entries
    // are unconfirmed at once.
    void commandSent(const QString &command, bool linkUp = true);
    // A batch run's commands before they go: each gets its entries, queued. Returns the
    // run's number.
    int queueRun(const QStringList &commands, const QString &origin);
    // The queued entries of a run whose commands will not go now (the run was stopped) are
    // unconfirmed: never sent, they keep their marks and wait in the list.
    void abandonQueued(int run);
    // The entries of the run's open commands queued again (they keep their run), before
    // the session sends those commands once more. Returns the commands, in order.
    QStringList requeueOpen(int run);
    // The origin of the commands sent while it is set ("入住 8012"); empty for none.
    void setOrigin(const QString &origin) { m_origin = origin; }
    QString origin() const { return m_origin; }

    // ---- answers ---------------------------------------------------------------------

    // A family's decoder applied a value for a setting. value is the decoded value (in the
    // form LedgerItem::value has for the same setting). A report settles the reads of the
    // setting; an answer settles them and its oldest write.
    void answered(const LedgerKey &key, const QString &value, Ledger::Source source);
    void answered(int family, int row, int field, const QString &value, Ledger::Source source)
    {
        answered(LedgerKey{family, row, field, QString()}, value, source);
    }

    // Every pending and queued entry is unconfirmed now (the link went).
    void linkLost();
    // The one-second step: entries that waited the answer time are unconfirmed.
    void tick();
    const QTimer &timer() const { return m_timer; }

    // ---- queries ---------------------------------------------------------------------

    Cell cell(const LedgerKey &key) const;
    Cell cell(int family, int row, int field) const { return cell(LedgerKey{family, row, field, QString()}); }
    // Cells of the family whose setting has an open entry of this kind (reads or writes).
    int markCount(int family, Mark mark) const;
    // Anything open (queued, pending, unconfirmed) for the row, and anything unconfirmed or
    // refused: what a room board asks of an extension.
    bool hasOpen(int family, int row) const;
    bool hasUnconfirmed(int family, int row) const;
    // Every entry of (family, row), open, unconfirmed or refused, in the order made: what
    // is pending for one extension, with each entry's field, value sent, state and origin.
    QList<Entry> entriesOf(int family, int row) const;
    // An entry for the setting, open or settled within the last withinMs, whose value sent
    // was this value (a deposit this program made, answered during a call).
    bool sentRecently(const LedgerKey &key, const QString &value, qint64 withinMs) const;

    std::optional<Entry> entry(quint64 id) const;
    // The oldest open entry (queued, pending or unconfirmed) of a setting.
    std::optional<Entry> oldestOpen(const LedgerKey &key) const;
    // Every entry, in the order sent (queued ones last).
    QList<Entry> entries() const;
    // Unconfirmed and refused entries: what the notice counts and the list shows.
    QList<Entry> attentionEntries() const;
    int attentionCount() const { return m_attention; }
    int openCount() const;

    // The texts of the list.
    QString pageText(const Entry &e) const;
    QString rowText(const Entry &e) const;
    QString fieldText(const Entry &e) const;
    QString valueText(const Entry &e) const;
    QString keptText(const Entry &e) const;
    static QString stateText(const Entry &e);
    QString refusalText(const Entry &e) const;
    static QString unansweredTip() { return QStringLiteral("交换机未应答"); }
    // "n 项设置未被交换机确认".
    static QString noticeText(int count);

    // "重发": the right that guards the setting first (a refusal shows the gate's message),
    // nothing while the link is down; the command goes again and its entries are pending
    // once more. False when nothing was sent.
    bool resend(quint64 id);
    // "忽略": the entry goes, with one row in the operation log. False for no such entry.
    bool dismiss(quint64 id);

    // ---- batch runs --------------------------------------------------------------------

    RunCounts runCounts(int run) const;
    // The commands of the run still open (not sent, or a setting not answered), in order.
    QStringList openCommands(int run) const;

Q_SIGNALS:
    // The marks of these rows of the family changed.
    void cellsChanged(int family, int firstRow, int lastRow);
    // Entries came, went or changed state.
    void changed();
    // An answer refused a write: the entry (kept in the list) and the text for the operator.
    void refused(quint64 id, const QString &text);
    // Something of this run changed (its counts).
    void runChanged(int run);

private:
    struct RunCommand
    {
        QString command;
        QString wire;
        int items = 0;
        int confirmed = 0;
        int open = 0;
        bool sent = false;
        bool refused = false;
    };
    struct Run
    {
        QList<RunCommand> commands;
        QString origin;
    };

    static QString wireOf(const QString &command);
    QList<LedgerItem> itemsOf(const QString &wire) const;
    quint64 add(const LedgerItem &item, const QString &command, const QString &wire, State state, int run,
                int runCommand);
    void remove(quint64 id, bool confirmed);
    void setState(Entry &e, State state);
    void refuse(Entry &e, const QString &kept);
    void touch(const LedgerKey &key);
    void touchRun(int run);
    void flush();
    Entry *find(quint64 id);
    static bool isOpen(State s) { return s != State::Refused; }
    static qint64 rowKey(int family, int row) { return (qint64(family) << 32) | quint32(row); }

    QPointer<ExchangeLink> m_link;
    QList<LedgerSource *> m_sources;
    QHash<int, LedgerSource *> m_sourceOf;
    std::map<quint64, Entry> m_entries;          // by id, in the order made
    QHash<LedgerKey, QList<quint64>> m_byKey;    // open and refused entries of a setting, oldest first
    QHash<qint64, int> m_openByRow;              // open entries of (family, row)
    QHash<qint64, int> m_attentionByRow;         // unconfirmed and refused entries of (family, row)
    std::deque<std::pair<qint64, quint64>> m_timing; // (sent ms, id) of pending entries, oldest first
    struct Recent
    {
        LedgerKey key;
        QString value;
        qint64 sentMs;
    };
    std::deque<Recent> m_recent;                  // writes settled lately (for sentRecently)
    QHash<int, Run> m_runs;
    int m_lastRun = 0;
    quint64 m_lastId = 0;
    int m_attention = 0;
    int m_answerMs = DefaultAnswerSeconds * 1000;
    QString m_origin;
    std::function<qint64()> m_now;
    QTimer m_timer;
    QHash<int, QPair<int, int>> m_dirtyRows;     // family -> rows whose marks changed
    QList<int> m_dirtyRuns;
    bool m_dirty = false;
};

// Sets the ledger's origin for the commands sent in its scope ("入住 8012").
class LedgerOrigin
{
public:
    LedgerOrigin(WriteLedger *ledger, const QString &origin)
        : m_ledger(ledger), m_previous(ledger ? ledger->origin() : QString())
    {
        if (m_ledger)
            m_ledger->setOrigin(origin);
    }
    ~LedgerOrigin()
    {
        if (m_ledger)
            m_ledger->setOrigin(m_previous);
    }
    LedgerOrigin(const LedgerOrigin &) = delete;
    LedgerOrigin &operator=(const LedgerOrigin &) = delete;

private:
    WriteLedger *m_ledger;
    QString m_previous;
};
