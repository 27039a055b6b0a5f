#pragma once

#include "monitor/MonitorLook.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>

#include <array>

class ExtensionModel;

// The panels of the static view: one per equipped extension (row = physical number),
// each with its state, the other party's number, the talk time and the extension's
// number, user text and grade. The extension array supplies the last three and the
// number of rows, and follows the talk clocks: an extension is marked busy exactly while
// its talk clock runs (deposits are not applied to it meanwhile).
//
// Talk clock: a talk state (6, 9, 11) starts it (start = now, counter -1); each tick of
// the one-second timer adds 1 to the counter, every 30th tick of that clock sets it to
// the whole seconds elapsed since the start, and a counter other than 0 is shown as
// "hh:mm:ss". Any other state stops it.
class ExtPanelModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int Panels = 120;
    static constexpr int CorrectEvery = 30;

    enum Role {
        StateRole = Qt::UserRole + 1, // int 0-14
        StateTextRole,                // the text shown for the state
        BackgroundRole,               // "#RRGGBB" or MonitorLook::ButtonFace
        ForegroundRole,               // "#RRGGBB"
        CalledRole,                   // "被叫": the other party, hidden in states 0, 2, 10
        TimeRole,                     // "时长"
        TitleRole,                    // flexible number and user text
        GradeRole,                    // "等级": ① ... ⑧
        TalkingRole,                  // bool: the talk clock runs
    };

    explicit ExtPanelModel(QObject *parent = nullptr);

    // The extension array (not owned). Rows follow its equipped count; titles and grades
    // follow its records. A reload of the array clears every panel.
    void setExtensions(ExtensionModel *extensions);

    // DrawStatic: shows a state on an extension's panel. An index outside 0-119 or beyond
    // the equipped extensions is ignored. State 1 clears the number and the time.
    void DrawStatic(int index, int state, const QString &text, const QDateTime &now);
    // One tick of the talk timer; true while a clock still runs.
    bool tickClocks(const QDateTime &now);
    bool anyClockRunning() const;
    // Every panel to state 0 without number or time; every clock and busy mark ends.
    void clearAll();

    int state(int index) const;
    QString stateText(int index) const;
    QString called(int index) const;
    QString timeText(int index) const;
    bool talking(int index) const;

    struct Counts
    {
        int talking = 0;
        int ringing = 0;
        int offHook = 0;
        int idle = 0;
    };
    // The rooms by what they are doing, over the panels shown.
    Counts counts() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void countsChanged();

private:
    struct Panel
    {
        int state = 0;
        QString text;
        QString time;
        bool clock = false;
        QDateTime start;
        qint64 counter = 0;
        int ticks = 0;
    };
    bool accepts(int index) const { return index >= 0 && index < rowCount(); }
    void setTalking(int index, Panel &panel, bool on, const QDateTime &now);
    void changed(int index);

    std::array<Panel, Panels> m_panels;
    ExtensionModel *m_extensions = nullptr;
};
