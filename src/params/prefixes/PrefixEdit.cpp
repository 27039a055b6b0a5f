/*
 * Turns the operator's add or delete into an EditOutcome (nothing, a refusal, or one command),
 * reading the lists only for checks. List classes address a number by value; positional classes
 * map the selected line to a position with PrefixLists::positionOfLine.
 */
#include "params/prefixes/PrefixEdit.h"

#include "core/AppInfo.h"
#include "params/prefixes/PrefixLists.h"

namespace PrefixEdit {

namespace {

EditOutcome plainRefusal(const QString &text)
{
    return EditOutcome::refuse(text, Prompter::Icon::None);
}

} // namespace

EditOutcome addOutcome(int cls, const QString &typed, int selectedLine, const PrefixLists &lists)
{
    if (!PrefixCodec::isValidClass(cls))
        return EditOutcome::nothing();
    const QString text = typed.trimmed();
    // Only class 6 accepts empty text, which empties the selected position; for class 7 empty text
    // does nothing.
    const bool acceptable = PrefixCodec::isNumberText(text) || (cls == PrefixCodec::AbbreviatedClass && text.isEmpty());
    if (!acceptable)
        return EditOutcome::nothing();

    if (!PrefixCodec::isPositional(cls)) {
        // The duplicate check runs first, so a number already held is reported as such even when
        // the list is full.
        if (lists.holds(cls, text))
            return plainRefusal(QStringLiteral("字头已存在"));
        if (lists.isFull(cls))
            return plainRefusal(QStringLiteral("字头已满"));
        return EditOutcome::send(PrefixCodec::addCommand(cls, text));
    }

    const int position = PrefixLists::positionOfLine(cls, selectedLine);
    if (position < 0) {
        return EditOutcome::refuse(QStringLiteral("请选择一个缩位字头的物理位置！"), Prompter::Icon::Warning,
                                   AppInfo::title());
    }
    if (!text.isEmpty()) {
        const QStringList held = lists.numbers(cls);
        // The target position itself is skipped, so sending the same number again to where it
        // already sits is allowed.
        for (int p = 0; p < held.size(); ++p) {
            if (p != position && held.at(p) == text)
                return plainRefusal(QStringLiteral("字头已存在"));
        }
    }
    return EditOutcome::send(PrefixCodec::setPositionCommand(cls, position, text));
}

EditOutcome deleteOutcome(int cls, int line, const PrefixLists &lists)
{
    if (!PrefixCodec::isValidClass(cls))
        return EditOutcome::nothing();
    const QString number = lists.numberOfLine(cls, line).trimmed();
    // A header line or empty position yields empty text, so nothing is sent.
    if (number.isEmpty())
        return EditOutcome::nothing();
    if (!PrefixCodec::isPositional(cls))
        return EditOutcome::send(PrefixCodec::deleteCommand(cls, number));
    return EditOutcome::send(PrefixCodec::deletePositionCommand(cls, PrefixLists::positionOfLine(cls, line), number));
}

} // namespace PrefixEdit
