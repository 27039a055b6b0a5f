/*
 * Converts Dest rows to and from CSV bytes and works out what an import would change. parse
 * decodes the bytes, splits them into records that each keep the line they begin on, and turns
 * each record into a Line or a bad line number. plan then checks prefix and class, keeps the last
 * line of each prefix, and sorts the rows into inserts, updates and unchanged by comparing them
 * with the lowest-CsId stored row of each prefix.
 */
#include "billing/tariffs/DestCsv.h"

#include "billing/tariffs/DestTable.h"
#include "core/CsvText.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace DestCsv {

namespace {

QString decodeText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // The leading byte-order mark is dropped so it does not end up in the first field.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    // Only a decode without error counts as UTF-8; otherwise the same bytes are decoded again as
    // GB18030.
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    // Without a GB18030 codec the UTF-8 result, errors included, is returned.
    if (!gb.isValid())
        return text;
    return gb.decode(data);
}

// Splits the text into records of fields; each record carries the line it begins on.
QList<QPair<int, QStringList>> records(const QString &text)
{
    QList<QPair<int, QStringList>> out;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool any = false;
    int line = 1;
    int recordLine = 1;
    auto endRecord = [&] {
        // A line with nothing on it yields no record, while a line holding just "" yields one
        // empty field.
        if (any || !field.isEmpty() || !fields.isEmpty()) {
            fields.append(field);
            out.append({recordLine, fields});
        }
        fields.clear();
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // A line end inside a quoted field stays in the field but still advances the
                // count, so later records report their real line.
                if (c == QLatin1Char('\n'))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one line end; a lone CR or LF also ends the record.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            recordLine = line;
        } else {
            field.append(c);
            any = true;
        }
    }
    // The last record needs no trailing line end.
    endRecord();
    return out;
}

} // namespace

QByteArray format(const QList<DestRow> &rows)
{
    const QList<Csv::Cell> kinds{Csv::Cell::Text, Csv::Cell::Text, Csv::Cell::Number};
    QString text = Csv::line({QStringLiteral("字头"), QStringLiteral("地名"), QStringLiteral("类型")});
    for (const DestRow &r : rows)
        text += Csv::line({r.csPre, r.csDest, QString::number(r.csType)}, kinds);
    // The byte-order mark goes before the UTF-8 text, and parse strips it again.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

Parsed parse(const QByteArray &bytes)
{
    Parsed parsed;
    bool first = true;
    for (const auto &[line, fields] : records(decodeText(bytes))) {
        // Only the first record can be the header, and only its first field is compared.
        const bool header = first && fields.value(0).trimmed() == u"字头";
        first = false;
        if (header)
            continue;
        // A line of blanks is skipped rather than counted as bad.
        if (fields.size() == 1 && fields.first().trimmed().isEmpty())
            continue; // a blank line
        bool ok = false;
        // The apostrophe in front of a text that a spreadsheet would run comes off again.
        const int type = fields.value(2).trimmed().toInt(&ok);
        const QString prefix = Csv::unguarded(fields.value(0)).trimmed();
        // E.g. a line with only prefix and name has two fields and is listed as bad.
        if (fields.size() < 3 || !ok || prefix.isEmpty()) {
            parsed.badLines.append(line);
            continue;
        }
        DestRow row;
        row.csPre = prefix;
        // The name is not trimmed, only cut to NameLength; an empty name becomes a single space,
        // as in a default DestRow.
        row.csDest = Csv::unguarded(fields.at(1)).left(DestTable::NameLength);
        if (row.csDest.isEmpty())
            row.csDest = QStringLiteral(" ");
        row.csType = type;
        parsed.rows.append(Line{line, row});
    }
    return parsed;
}

Plan plan(const Parsed &parsed, const QList<DestRow> &existing, const QList<CallType> &types)
{
    Plan p;
    p.badLines = parsed.badLines;
    QHash<QString, DestRow> firstOfPrefix;
    for (const DestRow &r : existing) {
        const auto it = firstOfPrefix.constFind(r.csPre);
        // For a prefix stored more than once, the row with the smallest CsId is the one compared
        // and updated.
        if (it == firstOfPrefix.constEnd() || r.csId < it->csId)
            firstOfPrefix.insert(r.csPre, r);
    }
    auto knownType = [&types](int code) {
        for (const CallType &t : types) {
            if (t.code == code)
                return true;
        }
        return false;
    };
    QList<Line> valid;
    for (const Line &l : parsed.rows) {
        // Rows with an invalid prefix or a class missing from types join the bad lines.
        if (DestTable::isValidPrefix(l.row.csPre) && knownType(l.row.csType))
            valid.append(l);
        else
            p.badLines.append(l.lineNumber);
    }
    // The last line of each prefix counts.
    QHash<QString, int> lastLine;
    for (const Line &l : std::as_const(valid))
        lastLine.insert(l.row.csPre, l.lineNumber);
    for (const Line &l : std::as_const(valid)) {
        if (lastLine.value(l.row.csPre) != l.lineNumber)
            continue;
        const auto it = firstOfPrefix.constFind(l.row.csPre);
        if (it == firstOfPrefix.constEnd()) {
            p.inserts.append(l.row);
        } else if (it->csDest != l.row.csDest || it->csType != l.row.csType) {
            DestRow u = l.row;
            // The update carries the stored row's CsId so DestTable::update writes that row.
            u.csId = it->csId;
            p.updates.append(u);
        } else {
            ++p.unchanged;
        }
    }
    // Bad lines from parse and from the checks above are merged into file order.
    std::sort(p.badLines.begin(), p.badLines.end());
    return p;
}

} // namespace DestCsv
