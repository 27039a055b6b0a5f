/*
 * Two families of charge settings, discount periods and deposit grades, each kept as a fixed grid
 * of integers indexed by row and 1-based sub-code. A read-all command ("76FF" or "80FF") answers
 * with every value as link text. A write ("78" or "82") is split by parseWrite, converted from
 * text according to its sub-code, checked with isAcceptable and echoed with the value now held,
 * whether or not it was stored. Both families store their state through valuesToJson as a "values"
 * array of rows. valuesFromJson reloads it, checking each entry with the same isAcceptable used
 * for writes.
 */
#include "ChargeFamilies.h"

#include "SimOutput.h"
#include "SimText.h"

#include <QJsonArray>

namespace vivasim {

namespace {

// Sub-code and index of a write: code (2) + sub-code (2, decimal) + index (4, hex) + value.
struct Write
{
    // -1 marks a part that did not parse; callers reject it through their range checks.
    int subCode = -1;
    int index = -1;
    QString value;
};

Write parseWrite(const QString &command)
{
    Write w;
    // Anything shorter than code, sub-code and index leaves every field at -1, so the caller
    // treats it as a bad write.
    if (command.size() < 8)
        return w;
    w.subCode = decValue(QStringView(command).mid(2, 2)).value_or(-1);
    w.index = int(hexValue(QStringView(command).mid(4, 4)).value_or(-1));
    w.value = command.mid(8);
    return w;
}

// The value of a type or a switch, "0n": -1 when it is not two decimal digits.
int flagValue(const QString &value)
{
    // "01" gives 1, while "1" or "001" give -1 because of their width.
    return value.size() == 2 ? decValue(value).value_or(-1) : -1;
}

int hexOf(const QString &value, int width)
{
    // hexOf("003C", 4) is 60; a value of any other width gives -1, which every isAcceptable
    // refuses.
    return value.size() == width ? int(hexValue(value).value_or(-1)) : -1;
}

template<size_t Rows, size_t Fields>
QJsonObject valuesToJson(const std::array<std::array<int, Fields>, Rows> &values)
{
    QJsonArray rows;
    for (const auto &row : values) {
        QJsonArray r;
        for (int v : row)
            r.append(v);
        rows.append(r);
    }
    QJsonObject state;
    state.insert(QStringLiteral("values"), rows);
    return state;
}

template<size_t Rows, size_t Fields, typename Accept>
bool valuesFromJson(const QJsonObject &state, const QString &family, Accept accept,
                    std::array<std::array<int, Fields>, Rows> &out, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = family + QStringLiteral(": ") + text;
        return false;
    };
    const QJsonValue value = state.value(QStringLiteral("values"));
    // The row count must equal Rows exactly; a saved grid with rows missing or extra is refused as
    // a whole.
    if (!value.isArray() || value.toArray().size() != int(Rows))
        return fail(QStringLiteral("\"values\" must be an array of %1 rows").arg(Rows));
    std::array<std::array<int, Fields>, Rows> loaded{};
    const QJsonArray rows = value.toArray();
    for (int r = 0; r < int(Rows); ++r) {
        const QJsonArray row = rows.at(r).toArray();
        if (!rows.at(r).isArray() || row.size() != int(Fields))
            return fail(QStringLiteral("row %1 must hold %2 values").arg(r).arg(Fields));
        for (int f = 0; f < int(Fields); ++f) {
            // toInt(-1) plus the isDouble check reject non-numbers. accept receives the 1-based
            // sub-code f + 1, matching how writes are checked.
            const int v = row.at(f).toInt(-1);
            if (!row.at(f).isDouble() || !accept(f + 1, v))
                return fail(QStringLiteral("row %1 value %2 is out of range").arg(r).arg(f + 1));
            loaded[size_t(r)][size_t(f)] = v;
        }
    }
    // The grid is replaced only after every value has passed, so a failure leaves the current
    // values.
    out = loaded;
    return true;
}

} // namespace

// ---- discount periods ----------------------------------------------------------------

PeriodFamily::PeriodFamily()
{
    factoryReset();
}

void PeriodFamily::factoryReset()
{
    // Off, 00:00-00:00, full price, unless set below.
    for (auto &p : m_values) {
        // Percent fields start at 100. Type, begin and end are then set to 0.
        p.fill(100);
        p[0] = 0;
        p[1] = 0;
        p[2] = 0;
    }
    // Fills one period: type, begin and end as minutes since midnight, then ten percentages in
    // fields 4 to 13. For example, 22 * 60 is 1320 for 22:00.
    auto set = [this](int period, int type, int begin, int end, std::array<int, 10> percents) {
        m_values[size_t(period)][0] = type;
        m_values[size_t(period)][1] = begin;
        m_values[size_t(period)][2] = end;
        for (int i = 0; i < 10; ++i)
            m_values[size_t(period)][size_t(3 + i)] = percents[size_t(i)];
    };
    // Nights at half price and lunchtime, Saturday and Sunday cheaper.
    set(0, 1, 22 * 60, 7 * 60, {50, 50, 60, 70, 80, 100, 100, 100, 100, 100});
    set(1, 2, 12 * 60, 14 * 60, {100, 100, 100, 100, 100, 80, 80, 90, 90, 95});
    set(6, 1, 8 * 60, 20 * 60, {70, 70, 80, 90, 90, 100, 100, 100, 100, 100});
    set(9, 1, 0, 23 * 60 + 59, {60, 60, 70, 80, 85, 100, 100, 100, 100, 100});
}

int PeriodFamily::value(int period, int subCode) const
{
    // Returns -1 outside the grid, which writeValue turns into empty text.
    if (period < 0 || period >= Count || subCode < 1 || subCode > Fields)
        return -1;
    return m_values[size_t(period)][size_t(subCode - 1)];
}

bool PeriodFamily::isAcceptable(int subCode, int value)
{
    // Types run 0 to 2, times are minutes of a day (0 to 1439) and percentages run 0 to 100.
    if (subCode == 1)
        return value >= 0 && value <= 2;
    if (subCode == 2 || subCode == 3)
        return value >= 0 && value < 24 * 60;
    return subCode >= 4 && subCode <= Fields && value >= 0 && value <= 100;
}

QString PeriodFamily::writeValue(int period, int subCode) const
{
    const int v = value(period, subCode);
    if (v < 0)
        return {};
    if (subCode == 1)
        return dec2(v);
    // A time goes out as two hex digits of hour and two of minute: 1320 minutes gives "16" + "00".
    if (subCode == 2 || subCode == 3)
        return hex2(v / 60) + hex2(v % 60);
    // The write echo sends a percentage in four hex digits, while readMessages packs it into two.
    return hex4(v);
}

QStringList PeriodFamily::readMessages() const
{
    QStringList lines;
    for (int sub = 1; sub <= Fields; ++sub) {
        // There is one line per sub-code, with index 0 and then the values of every period in
        // period order.
        QString line = QStringLiteral("CC77") + dec2(sub) + hex4(0);
        for (int p = 0; p < Count; ++p) {
            const int v = value(p, sub);
            if (sub == 1)
                line += dec2(v);
            else if (sub == 2 || sub == 3)
                line += hex2(v / 60) + hex2(v % 60);
            else
                line += hex2(v);
        }
        lines.append(line);
    }
    return lines;
}

bool PeriodFamily::handle(const QString &command, SimOutput &out)
{
    if (command == QLatin1String("76FF")) {
        for (const QString &line : readMessages())
            out.sendLine(line);
        return true;
    }
    if (!command.startsWith(QLatin1String("78")))
        return false;
    const Write w = parseWrite(command);
    if (w.subCode < 1 || w.subCode > Fields || w.index < 0 || w.index >= Count) {
        out.note(QStringLiteral("periods: bad write %1").arg(command));
        return true;
    }
    int v = -1;
    if (w.subCode == 1) {
        v = flagValue(w.value);
    } else if (w.subCode == 2 || w.subCode == 3) {
        // "1600" reads as hour 0x16 = 22 and minute 0, giving 1320. An hour above 23 or a minute
        // above 59 gives -1 and a refusal.
        const int hour = w.value.size() == 4 ? int(hexValue(QStringView(w.value).left(2)).value_or(-1)) : -1;
        const int minute = w.value.size() == 4 ? int(hexValue(QStringView(w.value).mid(2)).value_or(-1)) : -1;
        v = (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) ? hour * 60 + minute : -1;
    } else {
        v = hexOf(w.value, 4);
    }
    if (isAcceptable(w.subCode, v) && !writeRefused(command))
        m_values[size_t(w.index)][size_t(w.subCode - 1)] = v;
    else
        out.note(QStringLiteral("periods: %1 refused, value kept").arg(command));
    // The echo is sent even after a refusal, carrying the value still held.
    out.sendLine(QStringLiteral("CC78") + dec2(w.subCode) + hex4(w.index) + writeValue(w.index, w.subCode));
    return true;
}

void PeriodFamily::maintenance(Maintenance kind)
{
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QJsonObject PeriodFamily::saveState() const
{
    return valuesToJson(m_values);
}

bool PeriodFamily::loadState(const QJsonObject &state, QString *error)
{
    return valuesFromJson(state, name(), &PeriodFamily::isAcceptable, m_values, error);
}

// ---- deposit grades ------------------------------------------------------------------

namespace {
// Sub-codes 1, 3, 6 and 9 are amounts, four hex digits from 0 to 9999. Sub-code 2 is a 0/1 flag,
// and the rest are levels from 0 to 8.
bool isDepositField(int subCode)
{
    return subCode == 1 || subCode == 3 || subCode == 6 || subCode == 9;
}
} // namespace

GradeFamily::GradeFamily()
{
    factoryReset();
}

void GradeFamily::factoryReset()
{
    for (auto &g : m_values)
        g.fill(0);
    // Grades 0-3 are set up; the others hold nothing.
    for (int g = 0; g < 4; ++g) {
        auto &v = m_values[size_t(g)];
        // Grade 1 gets 40, 0, 1000, 3, 2, 400, 2, 4, 100, 1 and 8 for sub-codes 1 to 11. qMin
        // keeps the levels within the 0 to 8 that isAcceptable allows.
        v[0] = 20 * (g + 1);         // minimum deposit
        v[1] = g == 3 ? 1 : 0;       // cut at once
        v[2] = 500 * (g + 1);        // first threshold, levels
        v[3] = qMin(8, g + 2);
        v[4] = g + 1;
        v[5] = 200 * (g + 1);        // second
        v[6] = g + 1;
        v[7] = qMin(8, g + 3);
        v[8] = 50 * (g + 1);         // third
        v[9] = g;
        v[10] = 8;
    }
}

int GradeFamily::value(int grade, int subCode) const
{
    if (grade < 0 || grade >= Count || subCode < 1 || subCode > Fields)
        return -1;
    return m_values[size_t(grade)][size_t(subCode - 1)];
}

bool GradeFamily::isAcceptable(int subCode, int value)
{
    if (isDepositField(subCode))
        return value >= 0 && value <= 9999;
    if (subCode == 2)
        return value == 0 || value == 1;
    return subCode >= 1 && subCode <= Fields && value >= 0 && value <= 8;
}

QString GradeFamily::writeValue(int grade, int subCode) const
{
    const int v = value(grade, subCode);
    if (v < 0)
        return {};
    if (isDepositField(subCode))
        return hex4(v);
    if (subCode == 2)
        return dec2(v);
    return hex2(v);
}

QStringList GradeFamily::readMessages() const
{
    QStringList lines;
    // Unlike periods, each grade and sub-code gets its own line, carrying that grade's index and a
    // single value.
    for (int g = 0; g < Count; ++g) {
        for (int sub = 1; sub <= Fields; ++sub)
            lines.append(QStringLiteral("CC82") + dec2(sub) + hex4(g) + writeValue(g, sub));
    }
    return lines;
}

bool GradeFamily::handle(const QString &command, SimOutput &out)
{
    if (command == QLatin1String("80FF")) {
        for (const QString &line : readMessages())
            out.sendLine(line);
        return true;
    }
    if (!command.startsWith(QLatin1String("82")))
        return false;
    const Write w = parseWrite(command);
    if (w.subCode < 1 || w.subCode > Fields || w.index < 0 || w.index >= Count) {
        out.note(QStringLiteral("grades: bad write %1").arg(command));
        return true;
    }
    int v = -1;
    // The width depends on the sub-code: four hex digits for amounts, two decimal digits for the
    // flag and two hex digits for levels. A wrong width gives -1 and a refusal.
    if (isDepositField(w.subCode))
        v = hexOf(w.value, 4);
    else if (w.subCode == 2)
        v = flagValue(w.value);
    else
        v = hexOf(w.value, 2);
    if (isAcceptable(w.subCode, v) && !writeRefused(command))
        m_values[size_t(w.index)][size_t(w.subCode - 1)] = v;
    else
        out.note(QStringLiteral("grades: %1 refused, value kept").arg(command));
    // Answers with the held value whether or not the write was stored.
    out.sendLine(QStringLiteral("CC82") + dec2(w.subCode) + hex4(w.index) + writeValue(w.index, w.subCode));
    return true;
}

void GradeFamily::maintenance(Maintenance kind)
{
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QJsonObject GradeFamily::saveState() const
{
    return valuesToJson(m_values);
}

bool GradeFamily::loadState(const QJsonObject &state, QString *error)
{
    return valuesFromJson(state, name(), &GradeFamily::isAcceptable, m_values, error);
}

} // namespace vivasim
