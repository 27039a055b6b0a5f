#pragma once

#include "params/ParamEdit.h"

#include <QObject>
#include <QStringList>

#include <functional>

class CommandSink;
class ExtensionDirectory;

// The group call of a trunk: the eight extensions rung together, held by the trunk as a
// text of two hexadecimal digits per slot ("FF" for an empty slot). Pure rules of the
// group-call dialog "群呼分机".
namespace GroupCall {

inline constexpr int Slots = 8;

// "群呼分机1" … "群呼分机8".
QStringList headers();
// The sixteen characters a command carries: the text's first sixteen, "F" filled.
QString slotText(const QString &groupCall);
// The flexible numbers of the slots; empty for an empty slot ("F…", not hexadecimal, or
// an extension the directory does not know).
QStringList cells(const QString &groupCall, const ExtensionDirectory &directory);
// The prompt of slot k: "请输入群呼分机弹编号码", "（取消直接空格回车）", prefilled with the cell.
EditRequest request(const QString &cell);
// The entry for slot k: an unknown flexible number is refused ("分机号码输入错误！"), so is
// an extension that stands in another slot ("分机号码输入重复！"); an empty entry empties the
// slot. The command is "42*13*" + "%4.4x"(trunk) + "*" + the sixteen characters.
EditOutcome outcome(int trunk, const QString &groupCall, int slot, const QString &input,
                    const ExtensionDirectory &directory);
QString command(int trunk, const QString &sixteen);

} // namespace GroupCall

// The logic of the group-call dialog for one trunk. The trunk family supplies the trunk's
// group-call text as it now stands and calls refresh() when the exchange reports a new one
// (message "42", sub-code 13); the dialog then shows the cells again. Every change is sent
// after the permission gate (right 62) and changes nothing until the exchange answers.
class GroupCallEditor : public QObject
{
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;
    // directory and sink are not owned; sink nullptr sends nothing.
    GroupCallEditor(int trunk, TextSource groupCall, const ExtensionDirectory &directory, CommandSink *sink,
                    QObject *parent = nullptr);

    int trunk() const { return m_trunk; }
    QString groupCall() const { return m_text ? m_text() : QString(); }
    QStringList cells() const;

    // Double-click or Enter on slot 0-7.
    EditOutcome editSlot(int slot);
    // The trunk's group call was reported again.
    void refresh() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    int m_trunk;
    TextSource m_text;
    const ExtensionDirectory &m_directory;
    CommandSink *m_sink;
};
