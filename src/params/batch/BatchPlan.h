#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One cell a batch run marks: the family's record index and its own column id (for the
// extensions an Ext::Column). "←" in a reading run, "→" in a writing run.
struct BatchMark
{
    int row = 0;
    int column = 0;
    bool operator==(const BatchMark &other) const = default;
};

// What a batch window's confirmation comes to, composed by pure functions of its family:
// a refusal (its message and caption, and whether the focus goes to the last number of the
// range), or the commands of a reading or writing run with the cells to mark. A writing
// plan may hold no command (its run then ends on its first tick); a reading plan without
// commands starts nothing.
struct BatchPlan
{
    enum class Kind { Refused, Read, Write };
    Kind kind = Kind::Write;
    QStringList commands;  // reads: twelve characters without "*"; writes: composed with "*"
    QList<BatchMark> marks;
    // Fields that send nothing, each with the reason ("叫醒时间 2530 无效"): listed before
    // the run starts, counted in its summary ("跳过 s 项").
    QStringList skipped;
    QString message;       // Refused: shown with an OK button
    QString caption;
    bool focusLast = false;

    static BatchPlan refuse(const QString &message, const QString &caption, bool focusLast = false)
    {
        BatchPlan p;
        p.kind = Kind::Refused;
        p.message = message;
        p.caption = caption;
        p.focusLast = focusLast;
        return p;
    }
    bool refused() const { return kind == Kind::Refused; }
    bool reads() const { return kind == Kind::Read; }
};
