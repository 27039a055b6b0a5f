/*
 * Keeps eight classes of prefix numbers, six as ordered lists with a capacity and two as fixed
 * rows of positions, and serves the read, add and delete commands for them along with JSON save
 * and load. Numbers are held as bare digit strings: numberField strips the "F" fill from incoming
 * fields and padF restores it in answers. Positional classes always hold capacity entries, empty
 * where free; clear sets this up and loadState insists on it, so positions can be indexed
 * directly. handle routes each command by its first two characters to handleRead, handleAdd or
 * handleDelete.
 */
#include "PrefixFamily.h"

#include "SimOutput.h"
#include "SimText.h"

#include <QJsonArray>

#include <optional>

namespace vivasim {

namespace {

// Stands for "FF" in a class field. Only reads and clears accept it.
constexpr int AllClasses = -1;
// Positions travel as four hex digits.
constexpr int PositionWidth = 4;

// The class of a command's two characters: 0-7, AllClasses for "FF", nullopt otherwise.
std::optional<int> classOf(QStringView text)
{
    // "FF" is tested before decValue, so the wildcard is never read as a number.
    if (text == u"FF")
        return AllClasses;
    const auto cls = decValue(text);
    // The class must be two characters and below ClassCount. For example, "09" or "6" gives
    // nullopt.
    if (text.size() != 2 || !cls || *cls >= PrefixFamily::ClassCount)
        return std::nullopt;
    return *cls;
}

// A number as it travels: 0-16 digits followed by "F" to 16 characters. Returns the digits.
std::optional<QString> numberField(QStringView field)
{
    if (field.size() != PrefixFamily::NumberWidth)
        return std::nullopt;
    // Digits run up to the fill, and every later character must be "F". Example:
    // "168FFFFFFFFFFFFF" gives "168", "16F8FFFFFFFFFFFF" gives nullopt, and sixteen "F" give an
    // empty string, which list classes refuse and positions take as free.
    const QString digits = beforeF(field);
    if (!digits.isEmpty() && !isDigits(digits))
        return std::nullopt;
    for (qsizetype i = digits.size(); i < field.size(); ++i) {
        if (field.at(i) != u'F')
            return std::nullopt;
    }
    return digits;
}

bool isStoredNumber(const QString &text, bool emptyAllowed)
{
    // Empty entries pass only where emptyAllowed is set, which loadState does for positional
    // classes, whose free positions are empty strings.
    return text.isEmpty() ? emptyAllowed : (text.size() <= PrefixFamily::NumberWidth && isDigits(text));
}

} // namespace

PrefixFamily::PrefixFamily()
{
    factoryReset();
}

int PrefixFamily::capacity(int cls)
{
    // Indexed by class. Classes 6 and 7 have 32 and 4 positions, and any class outside 0-7 has
    // capacity 0.
    static constexpr int capacities[ClassCount] = {8, 32, 16, 32, 32, 32, 32, 4};
    return cls >= 0 && cls < ClassCount ? capacities[cls] : 0;
}

void PrefixFamily::factoryReset()
{
    // Clearing first gives the positional classes their full rows of empty positions, which the
    // index assignments below need. Positions 3, 4 and 6 onward of class 6 stay free.
    for (int cls = 0; cls < ClassCount; ++cls)
        clear(cls);
    m_classes[0] = QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                               QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
    m_classes[1] = QStringList{QStringLiteral("168")};
    m_classes[2] = QStringList{QStringLiteral("110"), QStringLiteral("119"), QStringLiteral("120")};
    m_classes[3] = QStringList{QStringLiteral("0")};
    // Abbreviated numbers with a free position between them, and one forwarding number.
    m_classes[AbbreviatedClass][0] = QStringLiteral("01065529988");
    m_classes[AbbreviatedClass][1] = QStringLiteral("02150501234");
    m_classes[AbbreviatedClass][2] = QStringLiteral("057188001122");
    m_classes[AbbreviatedClass][5] = QStringLiteral("114");
    m_classes[ForwardingClass][1] = QStringLiteral("13900001111");
}

void PrefixFamily::clear(int cls)
{
    // A list class becomes empty; a positional class gets capacity empty strings.
    m_classes[cls] = isPositional(cls) ? QStringList(capacity(cls), QString()) : QStringList();
}

void PrefixFamily::maintenance(Maintenance kind)
{
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QStringList PrefixFamily::numbers(int cls) const
{
    return cls >= 0 && cls < ClassCount ? m_classes[cls] : QStringList();
}

QStringList PrefixFamily::readMessages(int cls) const
{
    QStringList messages;
    if (cls < 0 || cls >= ClassCount)
        return messages;
    // Example: class 6 gives the head "CC5106".
    const QString head = QStringLiteral("CC51") + dec2(cls);
    auto message = [&](const QString &front, const QStringList &entries) {
        QString line = head + front;
        for (int i = 0; i < EntriesPerMessage; ++i)
            line += padF(entries.value(i), NumberWidth);
        messages.append(line);
    };
    const QStringList &held = m_classes[cls];
    if (!isPositional(cls)) {
        // A list class goes out in slices of eight. Ten numbers give two messages, the second with
        // two numbers and six all-"F" entries. An empty list still gives one all-"F" message.
        for (int i = 0; i < held.size(); i += EntriesPerMessage)
            message(QString(), held.mid(i, EntriesPerMessage));
        if (held.isEmpty())
            message(QString(), {});
        return messages;
    }
    // Runs of filled positions, at most eight to a message.
    for (int p = 0; p < held.size();) {
        if (held.at(p).isEmpty()) {
            ++p;
            continue;
        }
        QStringList run;
        const int first = p;
        // A run stops at an empty position or at eight entries. In the second case the loop
        // resumes at the next position and starts a new message there. With the factory class 6,
        // positions 0-2 form one message headed hex4(0) and position 5 another headed hex4(5).
        while (p < held.size() && !held.at(p).isEmpty() && run.size() < EntriesPerMessage)
            run.append(held.at(p++));
        message(hex4(first), run);
    }
    // A class with no filled position answers with one all-"F" message at position 0.
    if (messages.isEmpty())
        message(hex4(0), {});
    return messages;
}

bool PrefixFamily::handle(const QString &command, SimOutput &out)
{
    if (command.startsWith(QLatin1String("51")))
        return handleRead(command, out);
    if (command.startsWith(QLatin1String("52")))
        return handleAdd(command, out);
    if (command.startsWith(QLatin1String("54")))
        return handleDelete(command, out);
    return false;
}

bool PrefixFamily::handleRead(const QString &command, SimOutput &out)
{
    const auto cls = classOf(QStringView(command).mid(2, 2));
    // A read is exactly six characters ending "FF". With "51FFFF", every class is answered in
    // order 0 to 7.
    if (command.size() != 6 || !cls || QStringView(command).mid(4) != u"FF") {
        out.note(QStringLiteral("prefixes: bad read %1").arg(command));
        return true;
    }
    for (int c = 0; c < ClassCount; ++c) {
        if (*cls == AllClasses || *cls == c) {
            for (const QString &line : readMessages(c))
                out.sendLine(line);
        }
    }
    return true;
}

bool PrefixFamily::handleAdd(const QString &command, SimOutput &out)
{
    const auto cls = classOf(QStringView(command).mid(2, 2));
    auto refuse = [&](const QString &why) {
        out.note(QStringLiteral("prefixes: %1 refused: %2").arg(command, why));
        return true;
    };
    // An add must name a single class, so "FF" is refused.
    if (!cls || *cls == AllClasses)
        return refuse(QStringLiteral("bad class"));
    const QString cc = dec2(*cls);
    const QStringView rest = QStringView(command).mid(4);

    if (!isPositional(*cls)) {
        const auto number = numberField(rest);
        // An all-"F" field gives an empty number, which a list cannot hold.
        if (!number || number->isEmpty())
            return refuse(QStringLiteral("bad number"));
        QStringList &held = m_classes[*cls];
        // A list answer carries no value to keep: a refused add is not answered.
        if (writeRefused(command))
            return refuse(QStringLiteral("fault"));
        // A duplicate and a full list both end with only a note and no answer. A number already
        // held is reported as such even when the list is also full.
        if (held.contains(*number))
            return refuse(QStringLiteral("already held"));
        if (held.size() >= capacity(*cls))
            return refuse(QStringLiteral("list full"));
        held.append(*number);
        out.sendLine(QStringLiteral("CC52") + cc + padF(*number, NumberWidth));
        return true;
    }
    const auto position = hexValue(rest.left(PositionWidth));
    // The rest must be exactly twenty characters, four of hex position and sixteen of number, with
    // the position below the class capacity. Example: for class 7, position "0004" is refused
    // because the class has 4 positions.
    if (rest.size() != PositionWidth + NumberWidth || !position || *position >= capacity(*cls))
        return refuse(QStringLiteral("bad position"));
    const auto number = numberField(rest.mid(PositionWidth));
    if (!number)
        return refuse(QStringLiteral("bad number"));
    // An all-"F" number stores an empty string, which frees the position. The answer reads the
    // position after the write, so a refused write is answered with the number kept.
    if (!writeRefused(command))
        m_classes[*cls][int(*position)] = *number;
    out.sendLine(QStringLiteral("CC52") + cc + hex4(*position) + padF(m_classes[*cls][int(*position)], NumberWidth));
    return true;
}

bool PrefixFamily::handleDelete(const QString &command, SimOutput &out)
{
    const auto cls = classOf(QStringView(command).mid(2, 2));
    const QStringView rest = QStringView(command).mid(4);
    auto refuse = [&](const QString &why) {
        out.note(QStringLiteral("prefixes: %1 refused: %2").arg(command, why));
        return true;
    };
    if (!cls)
        return refuse(QStringLiteral("bad class"));
    // This is checked before the clear as well, so a refused delete or clear changes nothing and
    // gets no answer.
    if (writeRefused(command))
        return refuse(QStringLiteral("fault"));
    if (rest == u"FF") {
        for (int c = 0; c < ClassCount; ++c) {
            if (*cls == AllClasses || *cls == c)
                clear(c);
        }
        // The answer echoes the command; for example, "54FFFF" is answered "CC54FFFF".
        out.sendLine(QStringLiteral("CC") + command);
        return true;
    }
    // From here on, a single class is needed.
    if (*cls == AllClasses)
        return refuse(QStringLiteral("bad clear"));
    const QString cc = dec2(*cls);

    if (!isPositional(*cls)) {
        // Same field rules as an add: an all-"F" number is refused.
        const auto number = numberField(rest);
        if (!number || number->isEmpty())
            return refuse(QStringLiteral("bad number"));
        // Answered whether or not it was held: the number is not held now.
        m_classes[*cls].removeAll(*number);
        out.sendLine(QStringLiteral("CC54") + cc + padF(*number, NumberWidth));
        return true;
    }
    const auto position = hexValue(rest.left(PositionWidth));
    // The number part must be well formed, but its value is not compared; the position is emptied
    // whatever it held.
    if (rest.size() != PositionWidth + NumberWidth || !position || *position >= capacity(*cls)
        || !numberField(rest.mid(PositionWidth)))
        return refuse(QStringLiteral("bad position"));
    QString &held = m_classes[*cls][int(*position)];
    const QString old = held;
    held.clear();
    // Answers with the number the position held before, which is all "F" if it was already free.
    out.sendLine(QStringLiteral("CC54") + cc + hex4(*position) + padF(old, NumberWidth));
    return true;
}

QJsonObject PrefixFamily::saveState() const
{
    QJsonArray classes;
    // Positional classes are written with their empty strings, so a saved state holds capacity
    // entries for them, as loadState requires.
    for (const QStringList &held : m_classes)
        classes.append(QJsonArray::fromStringList(held));
    QJsonObject state;
    state.insert(QStringLiteral("classes"), classes);
    return state;
}

bool PrefixFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = QStringLiteral("prefixes: ") + text;
        return false;
    };
    const QJsonValue value = state.value(QStringLiteral("classes"));
    if (!value.isArray() || value.toArray().size() != ClassCount)
        return fail(QStringLiteral("\"classes\" is not an array of %1 classes").arg(ClassCount));
    std::array<QStringList, ClassCount> loaded;
    const QJsonArray classes = value.toArray();
    for (int cls = 0; cls < ClassCount; ++cls) {
        const QJsonValue entries = classes.at(cls);
        if (!entries.isArray())
            return fail(QStringLiteral("class %1 is not an array").arg(cls));
        const QJsonArray list = entries.toArray();
        // Positional classes need exactly capacity entries; list classes need at most capacity.
        if (isPositional(cls) ? list.size() != capacity(cls) : list.size() > capacity(cls))
            return fail(QStringLiteral("class %1 has %2 entries").arg(cls).arg(list.size()));
        for (const QJsonValue &entry : list) {
            const QString number = entry.toString();
            if (!entry.isString() || !isStoredNumber(number, isPositional(cls)))
                return fail(QStringLiteral("class %1: bad number").arg(cls));
            // Only list classes reject repeats, since positional rows repeat empty strings for
            // their free positions.
            if (!isPositional(cls) && loaded[cls].contains(number))
                return fail(QStringLiteral("class %1 holds %2 twice").arg(cls).arg(number));
            loaded[cls].append(number);
        }
    }
    // The held classes are replaced only once all eight pass, so a failed load leaves them as they
    // were.
    m_classes = loaded;
    return true;
}

} // namespace vivasim
