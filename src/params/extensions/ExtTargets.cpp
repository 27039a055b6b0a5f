// The targets of the hot line (field 22) and of the three forwardings (23-25): what their
// dialogs open on, and the command that the operator's choice comes to.

#include "params/extensions/ExtEdit.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/extensions/ExtCodec.h"

namespace ExtEdit {

namespace {

// The flexible number of the extension that an "A…" target names; empty when it names none.
QString targetNumber(const QString &target, const ExtensionDirectory &directory)
{
    const auto p = Num::hex(QStringView(target).mid(1, 3));
    return p ? directory.flexibleNumber(int(*p)) : QString();
}

bool startsWith(const QString &target, char c)
{
    return target.startsWith(QLatin1Char(c), Qt::CaseInsensitive);
}

} // namespace

int forwardField(const QString &key)
{
    if (key == QLatin1String("BusyCall"))
        return 23;
    if (key == QLatin1String("LeaveCall"))
        return 24;
    if (key == QLatin1String("LongCall"))
        return 25;
    return -1;
}

HotLineChoice hotLineStart(const ExtRecord &record, const ExtensionDirectory &directory)
{
    const QString &target = record[Ext::HotType];
    if (startsWith(target, 'A'))
        return {HotLineChoice::Extension, targetNumber(target, directory)};
    if (startsWith(target, 'B'))
        return {HotLineChoice::AutoOutside, QString()};
    // The virtual number opens on its own choice: its cell text is no flexible number.
    if (startsWith(target, 'C'))
        return {HotLineChoice::VirtualNumber, QString()};
    return {HotLineChoice::Extension, QString()};
}

EditOutcome hotLineOutcome(int physical, const HotLineChoice &choice, const ExtensionDirectory &directory)
{
    QString target;
    switch (choice.mode) {
    case HotLineChoice::Extension: {
        const QString number = choice.number.trimmed();
        if (number.isEmpty()) {
            target = ExtCodec::noTarget();
            break;
        }
        const int p = directory.findByFlexible(number);
        if (p < 0)
            return EditOutcome::refuse(QStringLiteral("分机号码输入错误！"), Prompter::Icon::Warning,
                                       QStringLiteral("转移分机"));
        // A hot line to the extension itself is no hot line.
        if (p == physical)
            return EditOutcome::nothing();
        target = ExtCodec::extensionTarget(p);
        break;
    }
    case HotLineChoice::AutoOutside:
        target = ExtCodec::autoOutsideTarget();
        break;
    case HotLineChoice::VirtualNumber:
        target = ExtCodec::virtualNumberTarget();
        break;
    case HotLineChoice::Clear:
        target = ExtCodec::noTarget();
        break;
    default:
        return EditOutcome::nothing();
    }
    return EditOutcome::send(ExtCodec::targetCommand(22, physical, target));
}

ForwardChoice forwardStart(const QString &storedTarget, const ExtensionDirectory &directory)
{
    if (startsWith(storedTarget, 'A'))
        return {ForwardChoice::Extension, targetNumber(storedTarget, directory)};
    if (startsWith(storedTarget, 'B')) {
        // Stored as "B" + the group 1-4 in decimal; read back as the dialog shows it.
        const auto group = Num::hex(QStringView(storedTarget).mid(1, 2));
        return {ForwardChoice::OutsideGroup, group ? QString::number(*group) : QString()};
    }
    return {ForwardChoice::Extension, QString()};
}

EditOutcome forwardOutcome(int field, int physical, const ForwardChoice &choice, const ExtensionDirectory &directory)
{
    if (field < 23 || field > 25)
        return EditOutcome::nothing();
    const QString number = choice.number.trimmed();
    QString target;
    if (number.isEmpty()) {
        target = ExtCodec::noTarget();
    } else if (choice.mode == ForwardChoice::OutsideGroup) {
        const auto group = Num::dec(QStringView(number).left(2));
        if (!group || *group < 1 || *group > 4)
            return EditOutcome::refuse(QStringLiteral("外线转移组输入错误，请重新输入！"));
        target = ExtCodec::outsideGroupTarget(int(*group));
    } else {
        // An extension that is not found, or the extension itself, sends nothing.
        const int p = directory.findByFlexible(number);
        if (p < 0 || p == physical)
            return EditOutcome::nothing();
        target = ExtCodec::extensionTarget(p);
    }
    return EditOutcome::send(ExtCodec::targetCommand(field, physical, target));
}

} // namespace ExtEdit
