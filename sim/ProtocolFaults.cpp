/*
 * Parses, prints and stores the faults the exchange is told to make, and answers the questions
 * about them that are asked per command. ProtocolFault::parse and text use the same kind names.
 * The factory functions set first 0 and last -1 outside missing-items, just as parse leaves them,
 * so the defaulted comparison treats a parsed fault and a built one alike. ProtocolFaults keeps
 * each fault once. control turns "fault" lines into add, remove, clear or list, and the drop and
 * refuse queries report whether any held fault of the matching kind fits a command.
 */
#include "ProtocolFaults.h"

#include "SimText.h"

#include <QStringList>

namespace vivasim {

namespace {

// parse and text share these names, so a fault printed by text reads back as the same kind.
QString kindName(ProtocolFault::Kind kind)
{
    switch (kind) {
    case ProtocolFault::Kind::NoEcho: return QStringLiteral("no-echo");
    case ProtocolFault::Kind::NoAnswer: return QStringLiteral("no-answer");
    case ProtocolFault::Kind::MissingItems: return QStringLiteral("missing-items");
    case ProtocolFault::Kind::Refuse: return QStringLiteral("refuse");
    }
    return {};
}

// Characters 3-4 are read as decimal; "2203..." gives 3, and a command under four characters gives
// nullopt.
std::optional<int> commandField(const QString &command)
{
    const auto field = decValue(QStringView(command).mid(2, 2));
    if (command.size() < 4 || !field)
        return std::nullopt;
    return int(*field);
}

} // namespace

ProtocolFault ProtocolFault::noEcho(int code, int field)
{
    // first 0 and last -1 match the defaults parse leaves for these kinds, so operator== finds a
    // fault however it was made.
    return {Kind::NoEcho, code, field, 0, -1};
}

ProtocolFault ProtocolFault::noAnswer(int code, int field)
{
    return {Kind::NoAnswer, code, field, 0, -1};
}

ProtocolFault ProtocolFault::missingItems(int code, int field, int first, int last)
{
    return {Kind::MissingItems, code, field, first, last};
}

ProtocolFault ProtocolFault::refuse(int code, int field)
{
    return {Kind::Refuse, code, field, 0, -1};
}

std::optional<ProtocolFault> ProtocolFault::parse(const QString &text, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("fault %1: %2").arg(text, why);
        return std::nullopt;
    };
    // The kind comes first, then code, field and, for missing-items, the range, separated by
    // colons.
    const QStringList parts = text.split(QLatin1Char(':'));
    ProtocolFault f;
    if (parts.value(0) == kindName(Kind::NoEcho))
        f.kind = Kind::NoEcho;
    else if (parts.value(0) == kindName(Kind::NoAnswer))
        f.kind = Kind::NoAnswer;
    else if (parts.value(0) == kindName(Kind::MissingItems))
        f.kind = Kind::MissingItems;
    else if (parts.value(0) == kindName(Kind::Refuse))
        f.kind = Kind::Refuse;
    else
        return fail(QStringLiteral("unknown kind (no-echo, no-answer, missing-items, refuse)"));
    // Example: "missing-items:20:05:3-7" has four parts and gives code 0x20, field 5, first 3 and
    // last 7. "no-echo:20:*" has three parts and keeps field -1.
    if (parts.size() != (f.kind == Kind::MissingItems ? 4 : 3))
        return fail(QStringLiteral("wrong number of parts"));
    const auto code = hexValue(parts.at(1));
    if (parts.at(1).size() != 2 || !code)
        return fail(QStringLiteral("the code must be two hexadecimal digits"));
    f.code = int(*code);
    if (parts.at(2) != QLatin1String("*")) {
        const auto field = decValue(parts.at(2));
        if (parts.at(2).size() != 2 || !field)
            return fail(QStringLiteral("the field must be two decimal digits or *"));
        f.field = int(*field);
    }
    if (f.kind == Kind::MissingItems) {
        const QStringList range = parts.at(3).split(QLatin1Char('-'));
        const auto first = decValue(range.value(0));
        // A lone "A" serves as both ends; "7-3" and "1-2-3" are refused.
        const auto last = decValue(range.size() > 1 ? range.value(1) : range.value(0));
        if (range.size() > 2 || !first || !last || *first < 0 || *last < *first)
            return fail(QStringLiteral("the range must be A or A-B with A <= B"));
        f.first = int(*first);
        f.last = int(*last);
    }
    return f;
}

QString ProtocolFault::text() const
{
    QString t = kindName(kind) + QLatin1Char(':') + hex2(code) + QLatin1Char(':')
                + (field < 0 ? QStringLiteral("*") : dec2(field));
    if (kind == Kind::MissingItems)
        t += QLatin1Char(':') + QString::number(first) + QLatin1Char('-') + QString::number(last);
    return t;
}

bool ProtocolFault::matches(const QString &command) const
{
    // Only the first two characters are compared against the code, regardless of letter case. A
    // field of -1 then matches any command with that code.
    if (!command.startsWith(hex2(code), Qt::CaseInsensitive))
        return false;
    if (field < 0)
        return true;
    // Example: refuse:22:03 matches "2203..." but not "2204...", nor a command too short to carry
    // a field.
    const auto f = commandField(command);
    return f && *f == field;
}

bool ProtocolFaults::dropsEcho(const QString &command) const
{
    // One matching fault of this kind is enough, so the order of the list does not matter.
    for (const ProtocolFault &f : m_faults) {
        if (f.kind == ProtocolFault::Kind::NoEcho && f.matches(command))
            return true;
    }
    return false;
}

bool ProtocolFaults::dropsAnswer(const QString &command) const
{
    for (const ProtocolFault &f : m_faults) {
        if (f.kind == ProtocolFault::Kind::NoAnswer && f.matches(command))
            return true;
    }
    return false;
}

bool ProtocolFaults::refuses(const QString &command) const
{
    for (const ProtocolFault &f : m_faults) {
        if (f.kind == ProtocolFault::Kind::Refuse && f.matches(command))
            return true;
    }
    return false;
}

QString ProtocolFaults::control(const QString &line, QString *error)
{
    // Words are split on any run of whitespace, so extra spaces change neither the verb nor the
    // word count.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (words.value(0) != QLatin1String("fault"))
        return fail(QStringLiteral("unknown control line (fault add|remove SPEC, fault clear, fault list): %1").arg(line));
    const QString verb = words.value(1);
    // clear and list take no further word; add and remove take exactly one SPEC.
    if (verb == QLatin1String("clear") && words.size() == 2) {
        clear();
        return QStringLiteral("faults cleared");
    }
    if (verb == QLatin1String("list") && words.size() == 2) {
        QStringList texts;
        for (const ProtocolFault &f : m_faults)
            texts.append(f.text());
        return QStringLiteral("faults: %1").arg(texts.isEmpty() ? QStringLiteral("none") : texts.join(QLatin1Char(' ')));
    }
    if ((verb == QLatin1String("add") || verb == QLatin1String("remove")) && words.size() == 3) {
        QString why;
        const auto fault = ProtocolFault::parse(words.at(2), &why);
        if (!fault)
            return fail(why);
        if (verb == QLatin1String("add")) {
            // add ignores a fault already held, yet the line still reports it as added.
            add(*fault);
            return QStringLiteral("fault added: %1").arg(fault->text());
        }
        // Removing a fault that is not held is an error. As with every failure, an empty string is
        // returned with error set.
        if (!remove(*fault))
            return fail(QStringLiteral("fault %1 was not made").arg(fault->text()));
        return QStringLiteral("fault removed: %1").arg(fault->text());
    }
    return fail(QStringLiteral("unknown control line (fault add|remove SPEC, fault clear, fault list): %1").arg(line));
}

bool ProtocolFaults::dropsItem(int code, int field, int index) const
{
    for (const ProtocolFault &f : m_faults) {
        // Code and field are compared as numbers rather than as command text. The range is
        // inclusive, so 3-7 drops indexes 3 through 7, and a field of -1 matches any field.
        if (f.kind == ProtocolFault::Kind::MissingItems && f.code == code && (f.field < 0 || f.field == field)
            && index >= f.first && index <= f.last)
            return true;
    }
    return false;
}

} // namespace vivasim
