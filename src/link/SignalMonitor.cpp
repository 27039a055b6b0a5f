/*
 * Holds the signalling monitor's state: a 240-character ring for the buffer view, a bounded log
 * whose lines are slices of one shared text, the two Qt models that show them, and a text-file
 * saver. Link signals reach SignalMonitor, which only appends to the log or ring and starts the
 * single-shot publish timer. tick() then lets MonitorLogModel add and remove rows, redraws the
 * buffer model and re-emits the drop counts. MonitorLog drops old entries by advancing m_first and
 * compacts later; the log model tracks global rows (m_base, m_shown) so rows dropped between
 * publishes leave from the top. Both models hold references to the store and the log.
 */
#include "link/SignalMonitor.h"

#include "core/Dialogs.h"
#include "link/ExchangeLink.h"
#include "link/Frame.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

static_assert(MonitorBufferStore::Size <= ExchangeLink::MonitorTextTail, "the link hands the buffer view enough characters");

// ---------------------------------------------------------------------------------------
// MonitorBufferStore

void MonitorBufferStore::add(QChar c)
{
    // Not yet full: the new character goes to ring index start+count, e.g. start 5 and count 3
    // write index 8.
    if (m_count < Size) {
        m_chars[(m_start + m_count) % Size] = c;
        ++m_count;
        return;
    }
    // Full: the oldest leaves, the new one takes the last place.
    m_chars[m_start] = c;
    m_start = (m_start + 1) % Size;
}

void MonitorBufferStore::add(QStringView text)
{
    // A text of Size or more would overwrite every place anyway: reset and keep only its last Size
    // characters, so 1000 characters cost 240 adds, written from place 0.
    if (text.size() >= Size) {
        m_start = 0;
        m_count = 0;
        text = text.last(Size);
    }
    for (QChar c : text)
        add(c);
}

QChar MonitorBufferStore::at(int i) const
{
    // Places between m_count and Size still return what they hold, so characters left by rewind()
    // stay visible.
    if (i < 0 || i >= Size)
        return QChar();
    return m_chars[(m_start + i) % Size];
}

void MonitorBufferStore::clear()
{
    m_chars.fill(QChar());
    m_start = 0;
    m_count = 0;
}

void MonitorBufferStore::rewind()
{
    if (m_start == 0 && m_count == 0)
        return;
    // The places keep their characters in view order; writing starts at place 0 again.
    std::array<QChar, Size> ordered{};
    // Copies the places in view order so place i sits at index i; with start and count at 0 the
    // next add writes index 0 and the rest stay until overwritten.
    for (int i = 0; i < Size; ++i)
        ordered[i] = at(i);
    m_chars = ordered;
    m_start = 0;
    m_count = 0;
}

// ---------------------------------------------------------------------------------------
// MonitorBufferModel

MonitorBufferModel::MonitorBufferModel(const MonitorBufferStore &store, QObject *parent)
    : QAbstractTableModel(parent), m_store(store)
{
}

int MonitorBufferModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Rows;
}

int MonitorBufferModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant MonitorBufferModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Cell to place: row 2, column 5 reads place 29; 20 rows of 12 cover exactly the 240 places.
    const QChar c = m_store.at(index.row() * Columns + index.column());
    if (c.isNull())
        return QString();
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        return QStringLiteral("#");
    return QString(c);
}

QVariant MonitorBufferModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return QString::number(section);
}

void MonitorBufferModel::refresh()
{
    // The whole grid, since a wrap or rewind can move every character.
    Q_EMIT dataChanged(index(0, 0), index(Rows - 1, Columns - 1), {Qt::DisplayRole});
}

// ---------------------------------------------------------------------------------------
// MonitorLogModel

QString MonitorLog::shown(const MonitorEntry &e) const
{
    // The line is a slice of m_text; a received line gets its time and formatting only here.
    const QStringView line = QStringView(m_text).mid(e.start, e.length);
    if (e.kind == MonitorEntry::Kind::Received)
        return ReceiveLogText(QTime::fromMSecsSinceStartOfDay(e.msecsOfDay), line);
    return line.toString();
}

void MonitorLog::append(MonitorEntry::Kind kind, QStringView line, bool separated, int msecsOfDay)
{
    // Its index equals m_entries.size() before the append, so m_unseparated stays ascending.
    if (!separated)
        m_unseparated.append(m_entries.size());
    m_rows += separated ? 2 : 1;
    m_entries.append(MonitorEntry{m_text.size(), int(line.size()), msecsOfDay, kind, separated});
    m_text.append(line);
    // The bound counts lines, not rows: a line and its separator count once.
    while (lines() > m_maxLines)
        dropOldest();
}

void MonitorLog::setMaxLines(qsizetype lines)
{
    m_maxLines = qMax<qsizetype>(1, lines);
    while (this->lines() > m_maxLines)
        dropOldest();
}

void MonitorLog::dropOldest()
{
    // The oldest kept entry is only skipped, not erased; its rows move to the dropped counts.
    const MonitorEntry &e = m_entries.at(m_first);
    const int rows = e.separated ? 2 : 1;
    m_rows -= rows;
    m_droppedRows += rows;
    ++m_dropped;
    ++m_first;
    // The dropped entries stay in place until they are as many as the kept ones (and a few
    // thousand at least): removing them from the front costs the kept ones a move.
    if (m_first >= 4096 && m_first * 2 >= m_entries.size())
        compact();
}

void MonitorLog::compact()
{
    // Text before the first kept entry is cut, or the whole text when no entry is kept.
    const qsizetype textCut = m_first < m_entries.size() ? m_entries.at(m_first).start : m_text.size();
    m_entries.remove(0, m_first);
    for (MonitorEntry &e : m_entries)
        e.start -= textCut;
    m_text.remove(0, textCut);
    // Indices below m_first belong to dropped entries and go; the rest shift down by m_first to
    // match the shortened m_entries.
    const auto firstKept = std::lower_bound(m_unseparated.begin(), m_unseparated.end(), m_first);
    m_unseparated.erase(m_unseparated.begin(), firstKept);
    for (qsizetype &i : m_unseparated)
        i -= m_first;
    m_first = 0;
}

void MonitorLog::clear()
{
    m_entries.clear();
    m_first = 0;
    m_text.clear();
    m_unseparated.clear();
    m_rows = 0;
    m_dropped = 0;
    m_droppedRows = 0;
}

qsizetype MonitorLog::startOf(qsizetype i) const
{
    // Each kept entry before i takes two rows, less one per unseparated one; e.g. m_first 0 with
    // entry 1 unseparated gives startOf(3) = 6 - 1 = 5.
    const auto from = std::lower_bound(m_unseparated.cbegin(), m_unseparated.cend(), m_first);
    const qsizetype unseparated = std::lower_bound(from, m_unseparated.cend(), i) - from;
    return 2 * (i - m_first) - unseparated;
}

QString MonitorLog::keptRow(qsizetype k) const
{
    if (k < 0 || k >= m_rows)
        return QString();
    // The last kept entry that starts at or before k (the starts ascend).
    qsizetype low = m_first;
    qsizetype high = m_entries.size() - 1;
    while (low < high) {
        // The upper middle keeps the loop moving when high is low + 1; each probe runs startOf's
        // two binary searches.
        const qsizetype mid = (low + high + 1) / 2;
        if (startOf(mid) <= k)
            low = mid;
        else
            high = mid - 1;
    }
    // A row that is not an entry's start is the row after it, its separator.
    return k == startOf(low) ? shown(m_entries.at(low)) : SignalMonitor::separator();
}

QString MonitorLog::row(qsizetype r) const
{
    // The notice takes row 0, so the kept rows move down one.
    if (m_dropped > 0) {
        if (r == 0)
            return droppedText(m_dropped);
        --r;
    }
    return keptRow(r);
}

QStringList MonitorLog::allRows() const
{
    QStringList out;
    out.reserve(rows());
    if (m_dropped > 0)
        out.append(droppedText(m_dropped));
    // Same order as row(): notice, then each line followed by its separator when it has one.
    for (qsizetype i = m_first; i < m_entries.size(); ++i) {
        const MonitorEntry &e = m_entries.at(i);
        out.append(shown(e));
        if (e.separated)
            out.append(SignalMonitor::separator());
    }
    return out;
}

MonitorLogModel::MonitorLogModel(const MonitorLog &log, QObject *parent)
    : QAbstractListModel(parent), m_log(log)
{
}

int MonitorLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown + (m_notice ? 1 : 0));
}

QVariant MonitorLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    if (m_notice && index.row() == 0)
        return MonitorLog::droppedText(m_log.droppedLines());
    // A row shown before its line was dropped (the log held, or between two publishes)
    // reads empty until the next publish takes it away.
    const qsizetype global = m_base + index.row() - (m_notice ? 1 : 0);
    return m_log.keptRow(global - m_log.droppedRows());
}

void MonitorLogModel::publish()
{
    if (m_held)
        return;
    // Rows of lines dropped since the last publish leave from the top.
    const qsizetype gone = qMin(m_shown, m_log.droppedRows() - m_base);
    const int top = m_notice ? 1 : 0;
    if (gone > 0) {
        beginRemoveRows({}, top, int(top + gone - 1));
        m_shown -= gone;
        endRemoveRows();
    }
    // The remaining m_shown rows are now the first kept rows, so the base is the count of dropped
    // rows.
    m_base = m_log.droppedRows();
    // The notice row is inserted once; afterwards only its count changes.
    if (m_log.droppedLines() > 0) {
        if (!m_notice) {
            beginInsertRows({}, 0, 0);
            m_notice = true;
            endInsertRows();
        } else {
            Q_EMIT dataChanged(index(0), index(0), {Qt::DisplayRole});
        }
    }
    const qsizetype kept = m_log.keptRows();
    // Only rows beyond those already shown are inserted, at the end.
    if (kept > m_shown) {
        const int first = int(m_shown + (m_notice ? 1 : 0));
        beginInsertRows({}, first, int(first + kept - m_shown - 1));
        m_shown = kept;
        endInsertRows();
    }
}

void MonitorLogModel::setHeld(bool held)
{
    // Releasing the hold shows at once everything collected meanwhile.
    m_held = held;
    if (!held)
        publish();
}

void MonitorLogModel::cleared()
{
    // A reset, since every row and the notice go at once.
    beginResetModel();
    m_notice = false;
    m_base = 0;
    m_shown = 0;
    endResetModel();
}

// ---------------------------------------------------------------------------------------
// Saving

MonitorSaveResult SaveMonitorText(const QString &folder, const QString &prefix, const QString &header,
                                  const QStringList &lines, const QDateTime &now)
{
    MonitorSaveResult result;
    // A fixed date form: a locale's short date may hold "/", which cannot be in a file name.
    const QString name = prefix + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-')
        + now.time().toString(QStringLiteral("HHmmss")) + QStringLiteral(".txt");
    result.path = QDir(folder).filePath(name);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("无法建立文件夹 ") + QDir::toNativeSeparators(folder);
        return result;
    }
    QSaveFile file(result.path);
    // A failed open or a refused owner-only permission both end the save with the file's error
    // text, before any text is written.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        result.error = file.errorString();
        return result;
    }
    QByteArray text = header.toUtf8() + "\r\n";
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
    // A short write or a failed commit leaves any earlier file of that name as it was;
    // cancelWriting discards the unfinished text.
    if (file.write(text) != text.size() || !file.commit()) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------------------------------
// SignalMonitor

SignalMonitor::SignalMonitor(QObject *parent)
    : QObject(parent)
{
    // Single-shot, and schedule() starts it only when idle: the first news sets the deadline and
    // later news within PublishMs joins that publish.
    m_publish.setSingleShot(true);
    m_publish.setInterval(PublishMs);
    connect(&m_publish, &QTimer::timeout, this, &SignalMonitor::tick);
}

SignalMonitor::~SignalMonitor()
{
    detach();
}

void SignalMonitor::attach(ExchangeLink &link)
{
    // Attaching the same link again changes nothing; a different link first loses the old
    // connections.
    if (m_link == &link)
        return;
    detach();
    m_link = &link;
    m_connections = {
        connect(&link, &ExchangeLink::receiveLogLine, this, &SignalMonitor::receiveLine),
        connect(&link, &ExchangeLink::sendLogLine, this, &SignalMonitor::sendLine),
        connect(&link, &ExchangeLink::receivedText, this, &SignalMonitor::receiveText),
    };
    // The drop counts appear within PublishMs of attaching, even before any traffic.
    schedule();
}

void SignalMonitor::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // Only a real detach rewinds the buffer; a detach while unattached leaves it alone.
    if (m_link)
        m_buffer.rewind();
    m_link = nullptr;
}

void SignalMonitor::setHeld(bool held)
{
    m_logModel.setHeld(held);
}

void SignalMonitor::receiveLine(int msecsOfDay, const QString &line)
{
    if (!m_showReceive) {
        schedule(); // the line may still have been dropped: the drop counts follow
        return;
    }
    append(MonitorEntry::Kind::Received, line, true, msecsOfDay);
}

void SignalMonitor::sendLine(const QString &line, bool withSeparator)
{
    if (!m_showSend)
        return;
    // With a separator the line takes two rows through monitorLine; without, one unseparated Text
    // row.
    if (withSeparator) {
        monitorLine(line);
    } else {
        append(MonitorEntry::Kind::Text, line, false);
    }
}

void SignalMonitor::receiveText(const QString &text)
{
    if (!m_showReceive) {
        m_buffer.rewind();
        return;
    }
    // With the buffer view off, characters are neither stored nor rewind the position.
    if (!m_showBuffer || text.isEmpty())
        return;
    m_buffer.add(text);
    m_bufferDirty = true;
    schedule();
}

void SignalMonitor::monitorLine(const QString &line)
{
    append(MonitorEntry::Kind::Text, line, true);
}

void SignalMonitor::append(MonitorEntry::Kind kind, const QString &text, bool separated, int msecsOfDay)
{
    m_log.append(kind, text, separated, msecsOfDay);
    schedule();
}

QStringList SignalMonitor::lines() const
{
    return m_log.allRows();
}

void SignalMonitor::schedule()
{
    if (!m_publish.isActive())
        m_publish.start();
}

void SignalMonitor::tick()
{
    // Stopped so a direct call leaves no publish pending.
    m_publish.stop();
    m_logModel.publish();
    if (m_bufferDirty) {
        m_bufferDirty = false;
        m_bufferModel.refresh();
    }
    const QString drops = dropsText();
    // The signal fires only when the text differs from what was sent last.
    if (drops != m_dropsShown) {
        m_dropsShown = drops;
        Q_EMIT dropsChanged(drops);
    }
}

QString SignalMonitor::dropsText() const
{
    return m_link ? DropCountsShownText(m_link->dropCounts()) : QString();
}

void SignalMonitor::clearLog()
{
    // The log is emptied first; the model reads it lazily and resets to match.
    m_log.clear();
    m_logModel.cleared();
}

void SignalMonitor::clearBuffer()
{
    m_buffer.clear();
    m_bufferDirty = false;
    // Refreshed despite the cleared flag so the emptied cells are redrawn at once.
    m_bufferModel.refresh();
}

MonitorSaveResult SignalMonitor::saveLog(const QString &folder, const QDateTime &now) const
{
    const QString failed = QStringLiteral("文本文件保存失败！");
    const QString caption = QStringLiteral("Warming");
    // Empty log: warning only, no file; the returned result has ok false and an empty path.
    if (m_log.isEmpty()) {
        ShowMessage(failed, caption);
        return {};
    }
    // lines() includes the dropped-lines notice and the separator rows.
    const MonitorSaveResult result = SaveMonitorText(folder, savePrefix(), saveHeader(), lines(), now);
    if (!result.ok) {
        ShowMessage(failed + QLatin1Char('\n') + QDir::toNativeSeparators(result.path) + QStringLiteral("：")
                        + result.error,
                    caption);
        return result;
    }
    ShowMessage(QStringLiteral("文件保存成功，保存的文件在：") + QLatin1Char('\n') + QDir::toNativeSeparators(result.path),
                QStringLiteral("保存文件"));
    return result;
}
