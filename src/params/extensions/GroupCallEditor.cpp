/*
 * Turns a trunk's group-call text, two hexadecimal digits per slot, into flexible numbers for
 * display and back into the command that changes one slot. Free functions in GroupCall hold the
 * rules: slotText normalises the text to sixteen characters, cells maps slots through the
 * directory, and outcome checks an entry and builds the command. GroupCallEditor ties them to one
 * trunk: it reads the current text through its source, checks the right, then runs the prompt with
 * outcome as the check and sends through the sink.
 */
#include "params/extensions/GroupCallEditor.h"

#include "operators/Operators.h"
#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/ParamRights.h"

namespace GroupCall {

namespace {

// The physical number in a slot of two characters; -1 for an empty slot.
int slotExtension(const QString &slot)
{
    // Any slot starting with F is empty, not only "FF"; a slot of the wrong length is also empty.
    if (slot.size() != 2 || slot.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        return -1;
    const auto p = Num::hex(slot);
    return p ? int(*p) : -1;
}

} // namespace

QStringList headers()
{
    QStringList list;
    for (int k = 1; k <= Slots; ++k)
        list << QStringLiteral("群呼分机") + QString::number(k);
    return list;
}

QString slotText(const QString &groupCall)
{
    // The text is cut to 16 characters and padded with F, for example "0A03" becomes
    // "0A03FFFFFFFFFFFF", so a short text reads as empty slots.
    return groupCall.left(2 * Slots).leftJustified(2 * Slots, QLatin1Char('F'));
}

QStringList cells(const QString &groupCall, const ExtensionDirectory &directory)
{
    const QString text = slotText(groupCall);
    QStringList list;
    for (int k = 0; k < Slots; ++k) {
        const int p = slotExtension(text.mid(2 * k, 2));
        // An unknown physical number shows whatever the directory returns for it.
        list << (p >= 0 ? directory.flexibleNumber(p) : QString());
    }
    return list;
}

EditRequest request(const QString &cell)
{
    EditRequest r;
    r.kind = EditRequest::Kind::Input;
    r.prompt = QStringLiteral("请输入群呼分机弹编号码");
    r.note = QStringLiteral("（取消直接空格回车）");
    r.initial = cell;
    return r;
}

QString command(int trunk, const QString &sixteen)
{
    return QStringLiteral("42*13*") + Num::hex4(trunk) + QLatin1Char('*') + sixteen;
}

EditOutcome outcome(int trunk, const QString &groupCall, int slot, const QString &input,
                    const ExtensionDirectory &directory)
{
    if (slot < 0 || slot >= Slots)
        return EditOutcome::nothing();
    QString text = slotText(groupCall);
    const QString number = input.trimmed();
    QString value = QStringLiteral("FF");
    if (!number.isEmpty()) {
        // The entry must name an extension the directory knows, whether or not it is shown in the
        // grid.
        const int p = directory.findByFlexible(number);
        if (p < 0)
            return EditOutcome::refuse(QStringLiteral("分机号码输入错误！"));
        for (int k = 0; k < Slots; ++k) {
            // The slot being edited is skipped, so entering the extension it already holds is not
            // a duplicate.
            if (k != slot && slotExtension(text.mid(2 * k, 2)) == p)
                return EditOutcome::refuse(QStringLiteral("分机号码输入重复！"));
        }
        value = Num::hex2(p);
    }
    // For example, slot 2 with physical number 10 writes "0A" at characters 4 and 5; only that
    // slot changes in the sent text.
    text.replace(2 * slot, 2, value);
    return EditOutcome::send(command(trunk, text));
}

} // namespace GroupCall

GroupCallEditor::GroupCallEditor(int trunk, TextSource groupCall, const ExtensionDirectory &directory,
                                 CommandSink *sink, QObject *parent)
    : QObject(parent), m_trunk(trunk), m_text(std::move(groupCall)), m_directory(directory), m_sink(sink)
{
}

QStringList GroupCallEditor::cells() const
{
    return GroupCall::cells(groupCall(), m_directory);
}

EditOutcome GroupCallEditor::editSlot(int slot)
{
    if (slot < 0 || slot >= GroupCall::Slots)
        return EditOutcome::nothing();
    if (!HasRight(ParamRights::Extensions)) {
        ShowNoRight();
        return EditOutcome::nothing();
    }
    // The text is read once, so the entry is checked against the group call as it stood when the
    // prompt opened.
    const QString text = groupCall();
    return runEdit(GroupCall::request(cells().value(slot)),
                   [&](const QString &input) { return GroupCall::outcome(m_trunk, text, slot, input, m_directory); },
                   m_sink);
}
