/*
 * Keeps one Panel record per extension slot in a fixed array of 120 and shows it as a list model
 * whose row count follows the attached extension array's equipped count. DrawStatic writes a state
 * and text into a panel and starts or stops its talk clock through setTalking, which also sets the
 * array's busy mark; tickClocks then advances the running clocks once per timer tick. data() works
 * out the shown text and colours from MonitorLook on each call, and reads titles and grades live
 * from the extension array.
 */
#include "monitor/ExtPanelModel.h"

#include "core/TimeHelpers.h"
#include "params/extensions/ExtensionModel.h"

ExtPanelModel::ExtPanelModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ExtPanelModel::setExtensions(ExtensionModel *extensions)
{
    // Removes every connection from the previous array to this model, so its record and reset
    // signals no longer reach these panels.
    if (m_extensions)
        m_extensions->disconnect(this);
    // The row count comes from the array, so attaching another one resets the whole model; every
    // panel returns to state 0 with no clock.
    beginResetModel();
    m_extensions = extensions;
    m_panels.fill(Panel());
    endResetModel();
    if (!m_extensions)
        return;
    // The physical index is the row; only title and grade come from the record, so only those
    // roles are refreshed, and indexes beyond the rows are ignored.
    connect(m_extensions, &ExtensionModel::recordChanged, this, [this](int physical) {
        if (accepts(physical))
            Q_EMIT dataChanged(index(physical), index(physical), {TitleRole, GradeRole});
    });
    // A reload of the array clears its busy marks: the panels start again from idle, so
    // that busy and talking keep meaning the same.
    connect(m_extensions, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // Ends the reset begun on modelAboutToBeReset, so views never see old states against new rows;
    // counts change because every panel is idle now.
    connect(m_extensions, &QAbstractItemModel::modelReset, this, [this] {
        m_panels.fill(Panel());
        endResetModel();
        Q_EMIT countsChanged();
    });
}

void ExtPanelModel::setTalking(int index, Panel &panel, bool on, const QDateTime &now)
{
    // The busy mark is passed to the array on every call, including for a panel that was already
    // idle.
    panel.clock = on;
    if (on) {
        // A talk state shown again restarts the clock from now, because start, counter and ticks
        // are reset whenever on is true. Example: the counter starts at -1, the first tick makes
        // it 0 (hidden) and the second makes it 1, the first time shown.
        panel.start = now;
        panel.counter = -1;
        panel.ticks = 0;
    }
    if (m_extensions)
        m_extensions->setBusy(index, on);
}

void ExtPanelModel::changed(int i)
{
    Q_EMIT dataChanged(index(i), index(i));
}

void ExtPanelModel::DrawStatic(int i, int state, const QString &text, const QDateTime &now)
{
    if (!accepts(i) || state < 0 || state >= MonitorLook::StateCount)
        return;
    Panel &p = m_panels[size_t(i)];
    const int before = p.state;
    p.state = state;
    p.text = text;
    // Only state 1 clears the time; after any other state the last talk time stays in the panel.
    if (state == 1) {
        p.text.clear();
        p.time.clear();
    }
    setTalking(i, p, MonitorLook::isTalkState(state), now);
    changed(i);
    // countsChanged fires only when the room kind changes; moving between two states of the same
    // kind emits nothing.
    if (MonitorLook::roomKind(before) != MonitorLook::roomKind(state))
        Q_EMIT countsChanged();
}

bool ExtPanelModel::tickClocks(const QDateTime &now)
{
    bool running = false;
    for (int i = 0; i < Panels; ++i) {
        Panel &p = m_panels[size_t(i)];
        if (!p.clock)
            continue;
        running = true;
        ++p.counter;
        // Timer ticks drift against the clock; every 30th tick the counter is set to the
        // time that has really passed.
        if (++p.ticks % CorrectEvery == 0)
            p.counter = SecondsBetween(now, p.start);
        // A counter of 0 or below is never shown, so the time text keeps its last value until the
        // counter reaches 1.
        if (p.counter > 0) {
            const QString text = SecondsText(p.counter);
            // dataChanged is emitted only when the formatted text really differs.
            if (text != p.time) {
                p.time = text;
                if (accepts(i))
                    Q_EMIT dataChanged(index(i), index(i), {TimeRole});
            }
        }
    }
    return running;
}

bool ExtPanelModel::anyClockRunning() const
{
    for (const Panel &p : m_panels) {
        if (p.clock)
            return true;
    }
    return false;
}

void ExtPanelModel::clearAll()
{
    for (int i = 0; i < Panels; ++i) {
        Panel &p = m_panels[size_t(i)];
        // A running clock is stopped through setTalking so the array's busy mark is released
        // before the panel is reset; no start time is needed when switching off.
        if (p.clock)
            setTalking(i, p, false, QDateTime());
        p = Panel();
    }
    // With no equipped extensions there are no rows, and index(0) would be invalid.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    Q_EMIT countsChanged();
}

int ExtPanelModel::state(int i) const
{
    // Reads the array directly, so panels beyond the equipped rows are still readable; anything
    // outside 0-119 reads as state 0.
    return (i >= 0 && i < Panels) ? m_panels[size_t(i)].state : 0;
}

QString ExtPanelModel::stateText(int i) const
{
    // These readers go through data(), so they return empty text for indexes that are not rows.
    return data(index(i), StateTextRole).toString();
}

QString ExtPanelModel::called(int i) const
{
    return data(index(i), CalledRole).toString();
}

QString ExtPanelModel::timeText(int i) const
{
    return data(index(i), TimeRole).toString();
}

bool ExtPanelModel::talking(int i) const
{
    return i >= 0 && i < Panels && m_panels[size_t(i)].clock;
}

ExtPanelModel::Counts ExtPanelModel::counts() const
{
    Counts c;
    // Only panels that are rows are counted.
    for (int i = 0; i < rowCount(); ++i) {
        switch (MonitorLook::roomKind(m_panels[size_t(i)].state)) {
        case MonitorLook::RoomKind::Talking: ++c.talking; break;
        case MonitorLook::RoomKind::Ringing: ++c.ringing; break;
        case MonitorLook::RoomKind::OffHook: ++c.offHook; break;
        case MonitorLook::RoomKind::Idle: ++c.idle; break;
        }
    }
    return c;
}

int ExtPanelModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Without an array all 120 panels are rows.
    return m_extensions ? m_extensions->equipped() : Panels;
}

QVariant ExtPanelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int i = index.row();
    const Panel &p = m_panels[size_t(i)];
    switch (role) {
    case StateRole:
        return p.state;
    case Qt::DisplayRole:
    case StateTextRole:
        return MonitorLook::stateLook(p.state, p.text).text;
    case BackgroundRole:
        return MonitorLook::stateLook(p.state, p.text).background;
    case ForegroundRole:
        return MonitorLook::stateLook(p.state, p.text).foreground;
    case CalledRole:
        // The text stays stored; it is only hidden in states where MonitorLook::showsNumber is
        // false.
        return MonitorLook::showsNumber(p.state) ? p.text : QString();
    case TimeRole:
        return p.time;
    case TitleRole: {
        if (!m_extensions)
            return QString();
        const ExtRecord &r = m_extensions->record(i);
        // Trimmed so that an empty code or info leaves no stray space.
        return (r[Ext::Code] + QLatin1Char(' ') + r[Ext::Info]).trimmed();
    }
    case GradeRole:
        return m_extensions ? MonitorLook::gradeMarker(m_extensions->record(i)[Ext::GradeA]) : QString();
    case TalkingRole:
        return p.clock;
    default:
        return QVariant();
    }
}
