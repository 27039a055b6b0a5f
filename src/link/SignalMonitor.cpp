#include "link/SignalMonitor.h"

#include "core/Dialogs.h"
#include "link/ExchangeLink.h"

#include <QDir>
#include <QSaveFile>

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
        connect(&link, &ExchangeLink::receivedChar, this, &SignalMonitor::receiveChar),
    };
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

void SignalMonitor::receiveLine(const QString &line)
{
    if (m_showReceive)
        monitorLine(line);
}

void SignalMonitor::sendLine(const QString &line, bool withSeparator)
{
    if (!m_showSend)
        return;
    if (withSeparator) {
        monitorLine(line);
    } else {
        append(line);
    }
}

void SignalMonitor::receiveChar(QChar c)
{
    if (!m_showReceive) {
        m_buffer.rewind();
        return;
    }
    if (!m_showBuffer)
        return;
    m_buffer.add(c);
    m_model.refresh();
}

void SignalMonitor::monitorLine(const QString &line)
{
    const int first = int(m_lines.size());
    m_lines.append(line);
    m_lines.append(separator());
    Q_EMIT linesAdded(first);
}

void SignalMonitor::append(const QString &line)
{
    const int first = int(m_lines.size());
    m_lines.append(line);
    Q_EMIT linesAdded(first);
}

void SignalMonitor::clearLog()
{
    m_lines.clear();
    Q_EMIT logCleared();
}

void SignalMonitor::clearBuffer()
{
    m_buffer.clear();
    m_model.refresh();
}

MonitorSaveResult SignalMonitor::saveLog(const QString &folder, const QDateTime &now) const
{
    const QString failed = QStringLiteral("文本文件保存失败！");
    const QString caption = QStringLiteral("Warming");
    if (m_lines.isEmpty()) {
        ShowMessage(failed, caption);
        return {};
    }
    const MonitorSaveResult result = SaveMonitorText(folder, savePrefix(), saveHeader(), m_lines, now);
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
