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
    Q_EMIT dataChanged(index(0, 0), index(Rows - 1, Columns - 1), {Qt::DisplayRole});
}

// ---------------------------------------------------------------------------------------
// MonitorLogModel

QString MonitorLog::shown(const MonitorEntry &e) const
{
    const QStringView line = QStringView(m_text).mid(e.start, e.length);
    if (e.kind == MonitorEntry::Kind::Received)
        return ReceiveLogText(QTime::fromMSecsSinceStartOfDay(e.msecsOfDay), line);
    return line.toString();
}

void MonitorLog::append(MonitorEntry::Kind kind, QStringView line, bool separated, int msecsOfDay)
{
    if (!separated)
        m_unseparated.append(m_entries.size());
    m_rows += separated ? 2 : 1;
    m_entries.append(MonitorEntry{m_text.size(), int(line.size()), msecsOfDay, kind, separated});
    m_text.append(line);
}

void MonitorLog::clear()
{
    m_entries.clear();
    m_text.clear();
    m_unseparated.clear();
    m_rows = 0;
}

qsizetype MonitorLog::startOf(qsizetype i) const
{
    const qsizetype unseparated = std::lower_bound(m_unseparated.cbegin(), m_unseparated.cend(), i) - m_unseparated.cbegin();
    return 2 * i - unseparated;
}

QString MonitorLog::row(qsizetype r) const
{
    if (r < 0 || r >= m_rows)
        return QString();
    // The last entry that starts at or before r (the starts ascend).
    qsizetype low = 0;
    qsizetype high = m_entries.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (startOf(mid) <= r)
            low = mid;
        else
            high = mid - 1;
    }
    return r == startOf(low) ? shown(m_entries.at(low)) : SignalMonitor::separator();
}

QStringList MonitorLog::allRows() const
{
    QStringList out;
    out.reserve(m_rows);
    for (const MonitorEntry &e : m_entries) {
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
    return parent.isValid() ? 0 : m_shown;
}

QVariant MonitorLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown || role != Qt::DisplayRole)
        return {};
    return m_log.row(index.row());
}

void MonitorLogModel::publish()
{
    const int total = int(m_log.rows());
    if (m_held || total <= m_shown)
        return;
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void MonitorLogModel::setHeld(bool held)
{
    m_held = held;
    if (!held)
        publish();
}

void MonitorLogModel::cleared()
{
    beginResetModel();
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
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("无法建立文件夹 ") + QDir::toNativeSeparators(folder);
        return result;
    }
    QSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    QByteArray text = header.toUtf8() + "\r\n";
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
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
    if (m_link == &link)
        return;
    detach();
    m_link = &link;
    m_connections = {
        connect(&link, &ExchangeLink::receiveLogLine, this, &SignalMonitor::receiveLine),
        connect(&link, &ExchangeLink::sendLogLine, this, &SignalMonitor::sendLine),
        connect(&link, &ExchangeLink::receivedText, this, &SignalMonitor::receiveText),
    };
    schedule();
}

void SignalMonitor::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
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
    m_publish.stop();
    m_logModel.publish();
    if (m_bufferDirty) {
        m_bufferDirty = false;
        m_bufferModel.refresh();
    }
    const QString drops = dropsText();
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
    m_log.clear();
    m_logModel.cleared();
}

void SignalMonitor::clearBuffer()
{
    m_buffer.clear();
    m_bufferDirty = false;
    m_bufferModel.refresh();
}

MonitorSaveResult SignalMonitor::saveLog(const QString &folder, const QDateTime &now) const
{
    const QString failed = QStringLiteral("文本文件保存失败！");
    const QString caption = QStringLiteral("Warming");
    if (m_log.isEmpty()) {
        ShowMessage(failed, caption);
        return {};
    }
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
