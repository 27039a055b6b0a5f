// The pure parts of the parameter families: where each system parameter lives, how the
// exchange's fields and items are decoded, what the operator's edits send, and what the
// extension grid shows.

#include "FactoryDirectory.h"
#include "params/extensions/ExtCodec.h"
#include "params/extensions/ExtPresentation.h"
#include "params/system/SysParaCodec.h"
#include "params/system/SysParaEdit.h"
#include "params/system/SysParaLayout.h"

#include <QSet>
#include <QTest>

namespace {

// The payload of a "16"/01 message: version, date, time, the three capacities, consoles,
// flexible length, reserved, operator digits.
QString block01(const QString &extensions, const QString &trunks = QStringLiteral("000C"))
{
    // The ten fields are 6, 8, 6, 4, 4, 4, 2, 2, 2 and 2 characters wide, so a whole block is 40
    // characters. The trunk field starts at character 28, which is why a cut at 30 falls inside
    // it.
    return QStringLiteral("011105") + QStringLiteral("05122507") + QStringLiteral("235958") + extensions
           + QStringLiteral("0200") + trunks + QStringLiteral("01") + QStringLiteral("04") + QStringLiteral("00")
           + QStringLiteral("9F");
}

// A record described as "CsColumn=text;..." ("busy" sets the busy flag); the other fields
// are empty, the call limits all "00".
ExtRecord recordOf(const QString &description)
{
    // Fields that the description leaves out stay empty strings. The only exception is the call
    // limit.
    ExtRecord r;
    // Sixteen characters give eight two-character slots, so the call-limit decoding cases have a
    // full-width value to patch. A case that needs a shorter stored value overrides it through the
    // description.
    r[Ext::CallLimit] = QStringLiteral("0000000000000000");
    // Parts are separated by semicolons, and empty parts from doubled or trailing separators are
    // dropped.
    const QStringList parts = description.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // "busy" carries no '=' and sets the flag rather than a column, so it is handled before
        // the name/value split.
        if (part == QLatin1String("busy")) {
            r.busy = true;
            continue;
        }
        // The text before the first '=' is the column name as Ext::columnName spells it, for
        // example "CsFore".
        const QString name = part.section(QLatin1Char('='), 0, 0);
        // Section 1 with no end takes everything after the first '=', so a value that itself
        // contains '=' stays whole.
        const QString value = part.section(QLatin1Char('='), 1);
        // Every column is compared by name. A name that matches no column is skipped without any
        // error, leaving the record unchanged.
        for (int c = 0; c < Ext::ColumnCount; ++c) {
            if (Ext::columnName(Ext::Column(c)) == name)
                r[Ext::Column(c)] = value;
        }
    }
    return r;
}

// "CsColumn=memory/table" for each change.
QStringList describe(const QList<ExtCodec::Change> &changes)
{
    QStringList list;
    for (const ExtCodec::Change &c : changes)
        list << Ext::columnName(c.column) + QLatin1Char('=') + c.memory + QLatin1Char('/') + c.table;
    return list;
}

} // namespace

// Table-driven checks of the pure parameter code. The system-parameter layout, field decoding,
// block splitting and edit handling come first. The extension codec, money helpers, command
// strings, load clamping and grid cell rendering follow.
class TestParamsCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void layoutIsOneToOne();
    void decodeField_data();
    void decodeField();
    void splitBlock_data();
    void splitBlock();
    void editRequest_data();
    void editRequest();
    void editOutcome_data();
    void editOutcome();

    void extFieldTable();
    void extDecode_data();
    void extDecode();
    void extPhysicalNumber_data();
    void extPhysicalNumber();
    void money_data();
    void money();
    void depositAmount_data();
    void depositAmount();
    void extCommands_data();
    void extCommands();
    void extLoadRules_data();
    void extLoadRules();
    void extCells_data();
    void extCells();
};

// Each row gives a parameter number, its table row and its grid row, with -1 meaning it has no
// row.
void TestParamsCodec::layout_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("tableRow");
    QTest::addColumn<int>("gridRow");
    // Version is parameter 0 in table row 0 but grid row 1, so grid rows are shifted by one from
    // the start.
    QTest::newRow("version") << 0 << 0 << 1;
    // Date and time have table rows but no grid row. They are the clock parameters that
    // layoutIsOneToOne skips.
    QTest::newRow("date") << 1 << 1 << -1;
    QTest::newRow("time") << 2 << 2 << -1;
    QTest::newRow("extensions") << 3 << 3 << 2;
    QTest::newRow("operator digits") << 9 << 9 << 8;
    // From parameter 10 the table row is one higher than the parameter, and the grid row drops
    // back to the parameter number. A table row has been inserted before it.
    QTest::newRow("service mode") << 10 << 11 << 10;
    QTest::newRow("20") << 20 << 21 << 20;
    // Parameter 21 is two table rows further on, so another inserted table row precedes it. The
    // grid row, 22, lands after the section row 21.
    QTest::newRow("21") << 21 << 23 << 22;
    QTest::newRow("32") << 32 << 34 << 33;
    QTest::newRow("33") << 33 << 36 << 35;
    QTest::newRow("42") << 42 << 45 << 44;
    QTest::newRow("43") << 43 << 47 << 46;
    QTest::newRow("47") << 47 << 51 << 50;
    // Numbers outside the parameter range give -1 for both the table row and the grid row.
    QTest::newRow("48 is none") << 48 << -1 << -1;
    QTest::newRow("-1 is none") << -1 << -1 << -1;
}

// Parameter to table row, and table row to grid row, are checked for every row. The reverse
// lookups are checked only where a grid row exists.
void TestParamsCodec::layout()
{
    QFETCH(int, parameter);
    QFETCH(int, tableRow);
    QFETCH(int, gridRow);
    QCOMPARE(SysParaLayout::tableRowOfParameter(parameter), tableRow);
    QCOMPARE(SysParaLayout::gridRowOfTableRow(tableRow), gridRow);
    // Rows with grid row -1, such as the date, the time and the out-of-range numbers, have no
    // reverse mapping to check.
    if (gridRow > 0) {
        QCOMPARE(SysParaLayout::tableRowOfGridRow(gridRow), tableRow);
        QCOMPARE(SysParaLayout::parameterOfGridRow(gridRow), parameter);
    }
}

void TestParamsCodec::layoutIsOneToOne()
{
    // Every parameter but the clock has its own grid row and comes back from it; the four
    // section rows carry none.
    QSet<int> gridRows;
    for (int p = 0; p < SysParaLayout::ParameterCount; ++p) {
        // Parameters 1 and 2 are the date and the time, which have no grid row.
        if (p == 1 || p == 2)
            continue;
        const int gridRow = SysParaLayout::gridRowOfTableRow(SysParaLayout::tableRowOfParameter(p));
        // A failing parameter number is printed so the broken mapping can be found. Grid rows must
        // lie in 1..50.
        QVERIFY2(gridRow >= 1 && gridRow <= 50, qPrintable(QString::number(p)));
        QCOMPARE(SysParaLayout::parameterOfGridRow(gridRow), p);
        gridRows.insert(gridRow);
    }
    // All 46 distinct grid rows must be hit, so no two parameters share a row.
    QCOMPARE(gridRows.size(), 46);
    // The section rows sit between the parameter rows. They must belong to no parameter and map
    // back to -1.
    for (int sectionRow : {9, 21, 34, 45}) {
        QVERIFY(!gridRows.contains(sectionRow));
        QCOMPARE(SysParaLayout::parameterOfGridRow(sectionRow), -1);
    }
}

// Each case gives a parameter number, the raw hex field, whether the decoder accepts it, and the
// display text expected when it does.
void TestParamsCodec::decodeField_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("text");

    // The version prints as "V", the first two digits, a dot, then the rest. Non-decimal digits
    // are rejected.
    QTest::newRow("version") << 0 << "011105" << true << "V1.1105";
    QTest::newRow("version not a number") << 0 << "AB1105" << false << "";
    // The date is year, month, day and a trailing pair, shown joined by dashes. A month of 13 is
    // rejected.
    QTest::newRow("date Sunday") << 1 << "05122507" << true << "2005-12-25-07";
    QTest::newRow("date month 13") << 1 << "05132507" << false << "";
    QTest::newRow("time") << 2 << "235958" << true << "23:59:58";
    QTest::newRow("time hour 25") << 2 << "255958" << false << "";
    // The extension count prints unchanged only when it is a non-zero multiple of 8 up to 120.
    // Examples: 0x70 = 112 stays 112, while 100 and 128 both show as 120. Zero is rejected.
    QTest::newRow("extensions 0064 (100)") << 3 << "0064" << true << "120";
    QTest::newRow("extensions 0078 (120)") << 3 << "0078" << true << "120";
    QTest::newRow("extensions 0070 (112)") << 3 << "0070" << true << "112";
    QTest::newRow("extensions 0000") << 3 << "0000" << false << "";
    QTest::newRow("extensions 0080 (128)") << 3 << "0080" << true << "120";
    // The test expects 0x100 = 256 to show as 256, and 0x105 = 261 to show as 512.
    QTest::newRow("accounts 0100") << 4 << "0100" << true << "256";
    QTest::newRow("accounts 0105") << 4 << "0105" << true << "512";
    QTest::newRow("accounts 0000") << 4 << "0000" << false << "";
    // The trunk count is capped at 15: 0x10 = 16 shows as 15 and 0x0C = 12 shows as 12.
    QTest::newRow("trunks 0010 (16)") << 5 << "0010" << true << "15";
    QTest::newRow("trunks 000C") << 5 << "000C" << true << "12";
    QTest::newRow("consoles 02") << 6 << "02" << true << "2";
    QTest::newRow("consoles 00") << 6 << "00" << false << "";
    // Both 00 and 09 show the flexible length as 4, while 05 shows as 5. Only non-hex text is
    // rejected.
    QTest::newRow("flexible length 00") << 7 << "00" << true << "4";
    QTest::newRow("flexible length 09") << 7 << "09" << true << "4";
    QTest::newRow("flexible length 05") << 7 << "05" << true << "5";
    QTest::newRow("flexible length not hex") << 7 << "XY" << false << "";
    // Reserved parameters are accepted with empty text, whatever their bytes.
    QTest::newRow("reserved 8") << 8 << "12" << true << "";
    // An F in the operator digits is padding and is dropped: 9F gives "9". All padding, FF, shows
    // a single space.
    QTest::newRow("operator digits 9F") << 9 << "9F" << true << "9";
    QTest::newRow("operator digits FF") << 9 << "FF" << true << " ";
    QTest::newRow("operator digits 12") << 9 << "12" << true << "12";
    QTest::newRow("service 01") << 10 << "01" << true << "日服";
    QTest::newRow("service 02") << 10 << "02" << true << "夜服";
    QTest::newRow("service 03") << 10 << "03" << true << "智能";
    // Plain hex parameters show their decimal value, for example 0A gives 10. FF is accepted as
    // blank.
    QTest::newRow("13 hex") << 13 << "0A" << true << "10";
    QTest::newRow("13 F") << 13 << "FF" << true << "";
    QTest::newRow("13 not hex") << 13 << "0G" << false << "";
    QTest::newRow("charging 01") << 18 << "01" << true << "系统计费";
    QTest::newRow("charging 00") << 18 << "00" << true << "系统不计费";
    QTest::newRow("switch 19 01") << 19 << "01" << true << "开";
    QTest::newRow("switch 19 00") << 19 << "00" << true << "关";
    QTest::newRow("21 hex") << 21 << "1E" << true << "30";
    QTest::newRow("21 not hex") << 21 << "ZZ" << false << "";
    QTest::newRow("reserved 31") << 31 << "05" << true << "";
    // Parameters from 33 hold an extension index that the directory turns into a number: 05
    // becomes 8006. FF means no extension and shows a space.
    QTest::newRow("extension 33") << 33 << "05" << true << "8006";
    QTest::newRow("extension 33 none") << 33 << "FF" << true << " ";
    // 0x78 = 120 is one past the highest extension index, 119, and is rejected.
    QTest::newRow("extension 45 beyond 119") << 45 << "78" << false << "";
    QTest::newRow("trunk 46") << 46 << "0C" << true << "12";
    QTest::newRow("trunk 46 none") << 46 << "FF" << true << " ";
    QTest::newRow("switch 47") << 47 << "01" << true << "开";
    // Parameter 48 is outside the table, and an empty field is always rejected.
    QTest::newRow("number 48") << 48 << "01" << false << "";
    QTest::newRow("empty field") << 19 << "" << false << "";
}

void TestParamsCodec::decodeField()
{
    QFETCH(int, parameter);
    QFETCH(QString, field);
    QFETCH(bool, taken);
    QFETCH(QString, text);
    FactoryDirectory directory;
    // The directory supplies the extension numbers that index-valued parameters are shown as.
    const auto decoded = SysParaCodec::displayText(parameter, field, &directory);
    QCOMPARE(decoded.has_value(), taken);
    if (taken)
        QCOMPARE(*decoded, text);
}

// Each case gives a message sub-code and its payload, with the parameter numbers and fields the
// split should produce in order.
void TestParamsCodec::splitBlock_data()
{
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QList<int>>("parameters");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("01 whole") << 1 << block01(QStringLiteral("0078")) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}
                              << QStringList{"011105", "05122507", "235958", "0078", "0200", "000C", "01", "04", "00", "9F"};
    // Thirty characters hold the first five fields, 28 characters, plus half of the trunks. Only
    // complete fields are returned.
    QTest::newRow("01 cut inside the trunks") << 1 << block01(QStringLiteral("0078")).left(30)
                                              << QList<int>{0, 1, 2, 3, 4}
                                              << QStringList{"011105", "05122507", "235958", "0078", "0200"};
    // Sub-code 02 starts at parameter 10 and splits two characters per field.
    QTest::newRow("02") << 2 << "0102030405060708090A0B" << QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}
                        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "0A", "0B"};
    // Sub-code 03 starts at parameter 21. A trailing single character that cannot fill a field is
    // dropped.
    QTest::newRow("03 ends early, odd") << 3 << "0102030" << QList<int>{21, 22, 23} << QStringList{"01", "02", "03"};
    // An unknown sub-code yields no fields at all.
    QTest::newRow("unknown sub-code") << 5 << "0102" << QList<int>{} << QStringList{};
}

void TestParamsCodec::splitBlock()
{
    QFETCH(int, subCode);
    QFETCH(QString, payload);
    QFETCH(QList<int>, parameters);
    QFETCH(QStringList, fields);
    const auto split = SysParaCodec::splitBlock(subCode, payload);
    QList<int> gotParameters;
    QStringList gotFields;
    // Each split entry pairs a parameter number with its raw field text.
    for (const auto &f : split) {
        gotParameters << f.first;
        gotFields << f.second;
    }
    QCOMPARE(gotParameters, parameters);
    QCOMPARE(gotFields, fields);
}

// Kind::Input opens a prompt with a note and an initial value. Kind::Immediate acts at once, and
// Kind::None ignores the row.
void TestParamsCodec::editRequest_data()
{
    using Kind = SysParaEdit::Request::Kind;
    QTest::addColumn<int>("gridRow");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("initial");

    // The note warns that a restart or check is needed after changing the counts.
    QTest::newRow("extensions") << 2 << "分机数量" << "120" << int(Kind::Input) << "请输入分机数量(为8的倍数8~120)"
                                << "修改后务必重启或校验！" << "120";
    QTest::newRow("accounts") << 3 << "帐号数量" << "512" << int(Kind::Input) << "请输入帐号数量(16~512)"
                              << "修改后必须重新启动本系统！" << "512";
    QTest::newRow("trunks") << 4 << "中继数量" << "12" << int(Kind::Input) << "请输入中继数量(为最小6，6~15)"
                            << "修改后必须重新启动本系统！" << "12";
    QTest::newRow("consoles") << 5 << "总机部数" << "1" << int(Kind::Input) << "请输入总机部数(1~4)" << "" << "1";
    QTest::newRow("flexible length") << 6 << "弹编号长" << "4" << int(Kind::Input) << "请输入弹编号长(2~7)" << "" << "4";
    QTest::newRow("operator digits") << 8 << "呼叫总机字头" << "9" << int(Kind::Input) << "请输入呼叫总机字头(0~9符号1~2位)"
                                     << "如果取消直接回车" << "9";
    // A hex FF value is offered to the operator as its decimal 255.
    QTest::newRow("13 FF offered as 255") << 13 << "振铃" << "FF" << int(Kind::Input) << "请输入振铃(1~50)" << "" << "255";
    // An empty current value is replaced by a per-row default, here 1, 5, 4 and 0 for rows 20, 22,
    // 33 and 28.
    QTest::newRow("20 empty offered as 1") << 20 << "等级" << "" << int(Kind::Input) << "请输入等级(1~7)" << "" << "1";
    QTest::newRow("22 empty offered as 5") << 22 << "闪断" << "" << int(Kind::Input) << "请输入闪断" << "" << "5";
    QTest::newRow("33 empty offered as 4") << 33 << "长度" << "" << int(Kind::Input) << "请输入长度" << "" << "4";
    QTest::newRow("28 empty offered as 0") << 28 << "告警" << "" << int(Kind::Input) << "请输入告警" << "" << "0";
    QTest::newRow("extension") << 35 << "总机分机1" << "8001" << int(Kind::Input) << "请输入总机分机1" << "" << "8001";
    QTest::newRow("trunk") << 49 << "专用中继号" << " " << int(Kind::Input) << "请输入专用中继号(1~15)" << "" << " ";
    // The service mode and the toggle rows need no input, so no prompt, note or initial value is
    // set.
    QTest::newRow("service mode") << 10 << "服务方式" << "智能" << int(Kind::Immediate) << "" << "" << "";
    QTest::newRow("toggle 50") << 50 << "反极" << "关" << int(Kind::Immediate) << "" << "" << "";
    // The section rows 9, 21, 34 and 45 are among these rows, along with the other rows the
    // operator cannot edit.
    for (int row : {1, 7, 9, 11, 12, 21, 30, 31, 32, 34, 45})
        QTest::addRow("row %d does nothing", row) << row << "x" << "1" << int(Kind::None) << "" << "" << "";
}

void TestParamsCodec::editRequest()
{
    QFETCH(int, gridRow);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(QString, prompt);
    QFETCH(QString, note);
    QFETCH(QString, initial);
    // The request depends only on the grid row, the row's display name and its current text.
    const SysParaEdit::Request r = SysParaEdit::requestFor(gridRow, name, value);
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.prompt, prompt);
    QCOMPARE(r.note, note);
    QCOMPARE(r.initial, initial);
}

// Each case gives a grid row, the current display value, the operator's input, the one command
// expected (or none), and any message with its icon.
void TestParamsCodec::editOutcome_data()
{
    QTest::addColumn<int>("gridRow");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");

    // The icon column is compared only when a message is expected, so its value in message-less
    // rows is never checked.
    const int warning = int(Prompter::Icon::Warning);
    const int none = int(Prompter::Icon::None);
    const QString tooMany = QStringLiteral("输入的分机数量大于本系统最大120部的数量！");
    const QString notEight = QStringLiteral("输入的分机数量必须是8的倍数！");

    // The service mode cycles from the current mode: smart sends 01, day sends 02 and night sends
    // 00. The two digits after "12*" are the parameter number.
    QTest::newRow("service 智能") << 10 << "智能" << "" << "12*10*01" << "" << 0;
    QTest::newRow("service 日服") << 10 << "日服" << "" << "12*10*02" << "" << 0;
    QTest::newRow("service 夜服") << 10 << "夜服" << "" << "12*10*00" << "" << 0;
    // Switch rows send the opposite of the current value. "Off" sends 01 and "on" sends 00,
    // matching the decoding where 01 shows as on.
    QTest::newRow("charging off") << 18 << "系统不计费" << "" << "12*18*01" << "" << 0;
    QTest::newRow("charging on") << 18 << "系统计费" << "" << "12*18*00" << "" << 0;
    QTest::newRow("row 19 关") << 19 << "关" << "" << "12*19*01" << "" << 0;
    QTest::newRow("row 19 开") << 19 << "开" << "" << "12*19*00" << "" << 0;
    // Grid row 46 belongs to parameter 43, so the command carries 43, not the row number.
    QTest::newRow("row 46 关") << 46 << "关" << "" << "12*43*01" << "" << 0;
    QTest::newRow("row 47 开") << 47 << "开" << "" << "12*44*00" << "" << 0;
    QTest::newRow("row 50 关") << 50 << "关" << "" << "12*47*01" << "" << 0;
    // Extension counts over 120 get the "too many" warning. Those that are not multiples of 8,
    // including 0, get the "multiple of 8" warning.
    QTest::newRow("extensions 128") << 2 << "120" << "128" << "" << tooMany << warning;
    QTest::newRow("extensions 0") << 2 << "120" << "0" << "" << notEight << warning;
    QTest::newRow("extensions 12") << 2 << "120" << "12" << "" << notEight << warning;
    // Input is trimmed before parsing. 96 becomes four hex digits, 0060.
    QTest::newRow("extensions 96") << 2 << "120" << " 96 " << "12*03*0060" << "" << 0;
    // Input that is not a number produces neither a command nor a message.
    QTest::newRow("extensions text") << 2 << "120" << "abc" << "" << "" << 0;
    QTest::newRow("accounts 32") << 3 << "512" << "32" << "12*04*0020" << "" << 0;
    // An account count that is not a multiple of 16 is refused with no icon. A count over 512 gets
    // a warning.
    QTest::newRow("accounts 20") << 3 << "512" << "20" << "" << "输入的帐号数量必须是16的倍数！" << none;
    QTest::newRow("accounts -16") << 3 << "512" << "-16" << "" << "输入的帐号数量必须是16的倍数！" << none;
    QTest::newRow("accounts 528") << 3 << "512" << "528" << "" << "输入的帐号数量大于本系统最大512！" << warning;
    QTest::newRow("trunks 5") << 4 << "12" << "5" << "" << "输入的中继数量必须大于等于6！" << warning;
    // For the trunk count, text that is not a number fails the same way as a number below 6.
    QTest::newRow("trunks x") << 4 << "12" << "x" << "" << "输入的中继数量必须大于等于6！" << warning;
    QTest::newRow("trunks 16") << 4 << "12" << "16" << "" << "输入的中继数量大于本系统最大15！" << warning;
    QTest::newRow("trunks 12") << 4 << "12" << "12" << "12*05*000C" << "" << 0;
    QTest::newRow("consoles 5") << 5 << "1" << "5" << "" << "总机部数必须是1到4" << warning;
    QTest::newRow("consoles 2") << 5 << "1" << "2" << "12*06*02" << "" << 0;
    QTest::newRow("flexible length 8") << 6 << "4" << "8" << "" << "弹编号长必须是2至7" << warning;
    QTest::newRow("flexible length 3") << 6 << "4" << "3" << "12*07*03" << "" << 0;
    // One digit is padded with F to two characters, empty input sends FF, and two digits are sent
    // as typed. Three digits are refused.
    QTest::newRow("operator digits 9") << 8 << "0" << "9" << "12*09*9F" << "" << 0;
    QTest::newRow("operator digits empty") << 8 << "9" << "" << "12*09*FF" << "" << 0;
    QTest::newRow("operator digits 09") << 8 << "9" << "09" << "12*09*09" << "" << 0;
    QTest::newRow("operator digits 100") << 8 << "9" << "100" << ""
                                         << "呼叫总机字头只能是0至9的任意1到2位号码！" << warning;
    QTest::newRow("operator digits text") << 8 << "9" << "ab" << "" << "" << 0;
    // Range messages begin with the row name passed to outcomeFor, here the placeholder "名称".
    QTest::newRow("13 51") << 13 << "10" << "51" << "" << "名称只能是1到50的数字！" << warning;
    QTest::newRow("13 10") << 13 << "10" << "10" << "12*13*0A" << "" << 0;
    // 50 is sent as hex 32.
    QTest::newRow("17 50") << 17 << "10" << "50" << "12*17*32" << "" << 0;
    QTest::newRow("20 8") << 20 << "1" << "8" << "" << "名称只能是1到7的数字！" << warning;
    QTest::newRow("20 3") << 20 << "1" << "3" << "12*20*03" << "" << 0;
    // Text in a numeric row quotes the input in an "is not a valid integer" message.
    QTest::newRow("22 text") << 22 << "5" << "abc" << "" << "“abc”不是有效的整数！" << warning;
    QTest::newRow("22 300") << 22 << "5" << "300" << "" << "名称只能是0到255的数字！" << warning;
    // Grid row 22 is parameter 21, and 16 is sent as hex 10.
    QTest::newRow("22 16") << 22 << "5" << "16" << "12*21*10" << "" << 0;
    QTest::newRow("33 4") << 33 << "4" << "4" << "12*32*04" << "" << 0;
    // A negative value on row 28 is dropped without a message.
    QTest::newRow("28 -1") << 28 << "0" << "-1" << "" << "" << 0;
    QTest::newRow("29 7") << 29 << "0" << "7" << "12*28*07" << "" << 0;
    // The typed extension number is looked up in the directory, so 8006 is sent as its index 05. A
    // number the directory lacks sends nothing.
    QTest::newRow("extension by flexible number") << 35 << " " << "8006" << "12*33*05" << "" << 0;
    // Clearing an extension or trunk row sends FF.
    QTest::newRow("extension cleared") << 44 << "8001" << "" << "12*42*FF" << "" << 0;
    QTest::newRow("extension unknown") << 35 << " " << "9999" << "" << "" << 0;
    QTest::newRow("row 48 extension") << 48 << " " << "8003" << "12*45*02" << "" << 0;
    QTest::newRow("trunk 16") << 49 << " " << "16" << "" << "中继序号必须是1到15" << warning;
    QTest::newRow("trunk 3") << 49 << " " << "3" << "12*46*03" << "" << 0;
    QTest::newRow("trunk cleared") << 49 << "3" << "" << "12*46*FF" << "" << 0;
    QTest::newRow("row 30 not editable") << 30 << "0" << "5" << "" << "" << 0;
    QTest::newRow("row 1 not editable") << 1 << "V1.1" << "5" << "" << "" << 0;
}

// The row name is fixed to "名称" so the range messages can be compared literally.
void TestParamsCodec::editOutcome()
{
    QFETCH(int, gridRow);
    QFETCH(QString, value);
    QFETCH(QString, input);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(int, icon);
    FactoryDirectory directory;
    const EditOutcome outcome = SysParaEdit::outcomeFor(gridRow, QStringLiteral("名称"), value, input, &directory);
    QCOMPARE(outcome.command(), command);
    // An outcome never holds more than one command, and holds none when no command is expected.
    QCOMPARE(outcome.commands.size(), command.isEmpty() ? 0 : 1);
    QCOMPARE(outcome.message, message);
    if (!message.isEmpty())
        QCOMPARE(int(outcome.icon), icon);
}

// Each field number must resolve to info that carries that same number, so the table and its
// lookup cannot drift apart.
void TestParamsCodec::extFieldTable()
{
    // Every field number 0-51 has its column, and the widths of message 21 are those the
    // exchange uses: 8 for 0, 45, 46; 6 for 18; 4 for 17 and 22-25; 2 for the others.
    for (int f = 0; f < Ext::FieldNumbers; ++f) {
        const Ext::FieldInfo *info = Ext::fieldInfo(f);
        QVERIFY(info);
        QCOMPARE(info->number, f);
        // The default width, 2, is overridden only for the wider fields listed in the comment
        // above.
        int width = 2;
        if (f == 0 || f == 45 || f == 46)
            width = 8;
        else if (f == 18)
            width = 6;
        else if (f == 17 || (f >= 22 && f <= 25))
            width = 4;
        QCOMPARE(info->width, width);
    }
    // The field numbers just outside 0..51 find no info.
    QVERIFY(!Ext::fieldInfo(52));
    QVERIFY(!Ext::fieldInfo(-1));
    // Every record field is shown by a grid column.
    QCOMPARE(ExtGrid::columnOfKey(QStringLiteral("Phy")), 0);
    QCOMPARE(ExtGrid::columnOfKey(QStringLiteral("Nope")), -1);
    // Every record column must have a grid column after column 0, the physical number.
    for (int c = 0; c < Ext::ColumnCount; ++c)
        QVERIFY2(ExtGrid::columnOfField(Ext::Column(c)) > 0, qPrintable(Ext::columnName(Ext::Column(c))));
}

// Each item starts with four hex characters of physical number, except field 14, which puts a slot
// byte first. The value follows.
void TestParamsCodec::extDecode_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("accumulate");
    // An empty list means decode must return nothing.
    QTest::addColumn<QStringList>("changes"); // empty: ignored
    QTest::addColumn<int>("deposit");

    const int none = int(ExtCodec::Decoded::Deposit::None);
    const int set = int(ExtCodec::Decoded::Deposit::Set);
    const int add = int(ExtCodec::Decoded::Deposit::Add);
    const QStringList ignored;

    // The flexible number drops its F padding. "0802FFFF" shows that a leading zero is lost too,
    // giving 802.
    QTest::newRow("00 flexible") << 0 << "0004801FFFFF" << "" << true << QStringList{"CsCode=801/801"} << none;
    QTest::newRow("00 leading zero lost") << 0 << "00050802FFFF" << "" << true << QStringList{"CsCode=802/802"} << none;
    // An all-F number or a non-decimal digit is rejected.
    QTest::newRow("00 all F") << 0 << "0004FFFFFFFF" << "" << true << ignored << none;
    QTest::newRow("00 not decimal") << 0 << "00040A01FFFF" << "" << true << ignored << none;
    QTest::newRow("01 boolean on") << 1 << "000001" << "" << true << QStringList{"CsCallRob=1/1"} << none;
    // Booleans treat any value but 01 as off in memory while keeping the raw byte in the table. FF
    // is rejected.
    QTest::newRow("01 boolean 2") << 1 << "000002" << "" << true << QStringList{"CsCallRob=0/2"} << none;
    QTest::newRow("01 boolean FF") << 1 << "0000FF" << "" << true << ignored << none;
    QTest::newRow("03 decimal") << 3 << "000007" << "" << true << QStringList{"CsGradeA=7/7"} << none;
    // A grade must read as decimal, so the hex letter A is refused.
    QTest::newRow("03 hex letter") << 3 << "00000A" << "" << true << ignored << none;
    QTest::newRow("06 group 0F") << 6 << "00000F" << "" << true << QStringList{"CsDept=15/15"} << none;
    // Groups are read as hex up to 0F = 15; 10 is refused.
    QTest::newRow("06 group 10") << 6 << "000010" << "" << true << ignored << none;
    QTest::newRow("15 switch 01") << 15 << "000001" << "" << true << QStringList{"CsCalln=1/1"} << none;
    // A switch stores 02 as 0 in both places, but refuses 10.
    QTest::newRow("15 switch 02") << 15 << "000002" << "" << true << QStringList{"CsCalln=0/0"} << none;
    QTest::newRow("15 switch 10") << 15 << "000010" << "" << true << ignored << none;
    QTest::newRow("17 password") << 17 << "00001234" << "" << true << QStringList{"CsPass=1234/1234"} << none;
    // The password is cut at the first F. All F is kept as "FFFF", which means no password.
    QTest::newRow("17 password cut at F") << 17 << "000012FF" << "" << true << QStringList{"CsPass=12/12"} << none;
    QTest::newRow("17 password cleared") << 17 << "0000FFFF" << "" << true << QStringList{"CsPass=FFFF/FFFF"} << none;
    // Wake-up fills two columns: the four-character time and the count byte.
    QTest::newRow("18 wake-up") << 18 << "0000071E03" << "" << true
                                << QStringList{"CsWakeTime=071E/071E", "CsWakeType=03/03"} << none;
    // A cleared wake-up keeps "FFFF" as the time and resets the count to 0.
    QTest::newRow("18 wake-up cleared") << 18 << "0000FFFFFF" << "" << true
                                        << QStringList{"CsWakeTime=FFFF/FFFF", "CsWakeType=0/0"} << none;
    QTest::newRow("18 not hex") << 18 << "0000071G03" << "" << true << ignored << none;
    QTest::newRow("22 extension") << 22 << "0000A005" << "" << true << QStringList{"CsHotType=A005/A005"} << none;
    // Hot line targets keep the outside code B000 as received, while the forward fields below
    // rewrite it.
    QTest::newRow("22 outside as received") << 22 << "0000B000" << "" << true << QStringList{"CsHotType=B000/B000"} << none;
    // For forwards, an outside group is stored as "B" plus the group index plus one: B000 gives B1
    // and B002 gives B3.
    QTest::newRow("23 outside group 1") << 23 << "0000B000" << "" << true << QStringList{"CsBusyCall=B1/B1"} << none;
    QTest::newRow("24 outside group 3") << 24 << "0000B002" << "" << true << QStringList{"CsLeaveCall=B3/B3"} << none;
    // B999 would give group 1000, beyond what the column holds, so it is refused. B998 gives B999.
    QTest::newRow("25 outside group beyond the column") << 25 << "0000B999" << "" << true << ignored << none;
    QTest::newRow("25 outside group 998") << 25 << "0000B998" << "" << true << QStringList{"CsLongCall=B999/B999"} << none;
    QTest::newRow("25 cleared") << 25 << "0000FFFF" << "" << true << QStringList{"CsLongCall=FFFF/FFFF"} << none;
    // Virtual targets (C) are kept raw. Any kind letter other than A, B or C, or an item too short
    // to hold a target, is refused.
    QTest::newRow("23 virtual") << 23 << "0000C000" << "" << true << QStringList{"CsBusyCall=C000/C000"} << none;
    QTest::newRow("23 unknown kind") << 23 << "0000D000" << "" << true << ignored << none;
    QTest::newRow("23 too short") << 23 << "0000A1" << "" << true << ignored << none;
    QTest::newRow("28 no disturb 02") << 28 << "000002" << "" << true << QStringList{"CsNoFaze=02/02"} << none;
    // Only 00 to 03 are accepted for no-disturb, so 04 is refused.
    QTest::newRow("28 no disturb 04") << 28 << "000004" << "" << true << ignored << none;
    // The trunk group byte is read as hex: 0B gives 11.
    QTest::newRow("34 hex") << 34 << "00000B" << "" << true << QStringList{"CsTrkGroup=11/11"} << none;
    QTest::newRow("34 not hex") << 34 << "0000G1" << "" << true << ignored << none;
    QTest::newRow("41 rent") << 41 << "00001E" << "" << true << QStringList{"CsRent=30/30"} << none;
    // The deposit mode byte is stored plus one: 00 gives 1 and 03 gives 4.
    QTest::newRow("43 deposit mode on") << 43 << "000000" << "CsCreType=FF" << true << QStringList{"CsCreType=1/1"} << none;
    QTest::newRow("43 mode 4") << 43 << "000003" << "CsCreType=1" << true << QStringList{"CsCreType=4/4"} << none;
    // Turning the deposit mode off, with FF, zeroes the balance and the cumulative deposit first.
    // If the mode is already FF, only the mode is written.
    QTest::newRow("43 FF clears the deposits") << 43 << "0000FF" << "CsCreType=1;CsFore=20;CsIniFore=50" << true
                                               << QStringList{"CsFore=0/0", "CsIniFore=0/0", "CsCreType=FF/FF"} << none;
    QTest::newRow("43 FF again") << 43 << "0000FF" << "CsCreType=FF;CsFore=20" << true
                                 << QStringList{"CsCreType=FF/FF"} << none;
    QTest::newRow("43 not hex") << 43 << "0000XY" << "CsCreType=1" << true << ignored << none;
    QTest::newRow("47 charged") << 47 << "000001" << "" << true << QStringList{"CsFee=1/1"} << none;
    QTest::newRow("51 polarity 01") << 51 << "000001" << "" << true << QStringList{"CsExtPoleSwitch=1/1"} << none;
    // A polarity other than 0 or 1 would load as its own number: refused, not held as "0".
    QTest::newRow("51 polarity 03") << 51 << "000003" << "" << true << ignored << none;
    // The slot byte picks which of the eight two-character pairs of the call limit to replace.
    // Slot 3 patches characters 6 and 7, and slot 0 the first pair, leaving the rest.
    QTest::newRow("14 slot 3") << 14 << "0300051E" << "" << true << QStringList{"CsCallLimit=0000001E00000000/0000001E00000000"} << none;
    QTest::newRow("14 slot 0") << 14 << "0000051E" << "CsCallLimit=0101010101010101" << true
                               << QStringList{"CsCallLimit=1E01010101010101/1E01010101010101"} << none;
    QTest::newRow("14 slot 7") << 14 << "0700051E" << "" << true << QStringList{"CsCallLimit=000000000000001E/000000000000001E"} << none;
    // A slot above 7, a blank value or a stored call limit shorter than sixteen characters is
    // refused.
    QTest::newRow("14 slot 8") << 14 << "0800051E" << "" << true << ignored << none;
    QTest::newRow("14 blank value") << 14 << "030005  " << "" << true << ignored << none;
    QTest::newRow("14 short stored text") << 14 << "0300051E" << "CsCallLimit=00" << true << ignored << none;
    // Set deposit: sign 00, whole 0x0064 = 100 and hundredths 0x32 = 50 give 100.50. The
    // cumulative deposit moves by the same difference: 50 + (100.5 - 20) = 130.5.
    QTest::newRow("45 set 100.50") << 45 << "000500006432" << "CsFore=20;CsIniFore=50" << true
                                   << QStringList{"CsFore=100.5/100.5", "CsIniFore=130.5/130.5"} << set;
    // Without accumulation only the balance is written, and no deposit event is reported.
    QTest::newRow("45 set during a batch") << 45 << "000500006432" << "CsFore=20;CsIniFore=50" << false
                                           << QStringList{"CsFore=100.5/100.5"} << none;
    // A busy record refuses deposit items.
    QTest::newRow("45 while busy") << 45 << "000500006432" << "CsFore=20;CsIniFore=50;busy" << true << ignored << none;
    // A sign other than 00 or 01, hundredths over 99, or a non-hex digit are refused.
    QTest::newRow("45 bad sign") << 45 << "000502006432" << "" << true << ignored << none;
    QTest::newRow("45 hundredths 100") << 45 << "000500006464" << "" << true << ignored << none;
    QTest::newRow("45 not hex") << 45 << "00050000G432" << "" << true << ignored << none;
    // Add deposit: 0x0A = 10 is added to both the balance and the cumulative deposit: 20 + 10 = 30
    // and 50 + 10 = 60.
    QTest::newRow("46 add 10") << 46 << "000500000A00" << "CsFore=20;CsIniFore=50" << true
                               << QStringList{"CsFore=30/30", "CsIniFore=60/60"} << add;
    // Sign 01 makes the amount negative. An add is applied to both columns and reported as Add
    // even when accumulation is off.
    QTest::newRow("46 add -5") << 46 << "000501000500" << "CsFore=20;CsIniFore=50" << false
                               << QStringList{"CsFore=15/15", "CsIniFore=45/45"} << add;
    QTest::newRow("46 while busy") << 46 << "000500000A00" << "busy" << true << ignored << none;
    QTest::newRow("field 52") << 52 << "000001" << "" << true << ignored << none;
    // A non-hex physical number refuses the item, whatever its value.
    QTest::newRow("physical not hex") << 3 << "00Z001" << "" << true << ignored << none;
}

void TestParamsCodec::extDecode()
{
    QFETCH(int, field);
    QFETCH(QString, item);
    QFETCH(QString, record);
    QFETCH(bool, accumulate);
    QFETCH(QStringList, changes);
    QFETCH(int, deposit);
    // The record supplies the current values that deposit and call-limit decoding build on.
    const auto decoded = ExtCodec::decode(field, item, recordOf(record), accumulate);
    // Refusal shows as an empty optional, so an empty expected list stands for refusal.
    QCOMPARE(decoded.has_value(), !changes.isEmpty());
    if (!decoded)
        return;
    QCOMPARE(describe(decoded->changes), changes);
    QCOMPARE(int(decoded->deposit), deposit);
}

// physicalOf reads only the physical-number part of an item. It does not check the number against
// the record count.
void TestParamsCodec::extPhysicalNumber_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("physical"); // -1: unreadable
    QTest::newRow("plain") << 3 << "007701" << 119;
    // 0x78 = 120 is returned even though it is beyond the records.
    QTest::newRow("beyond the records") << 3 << "007801" << 120;
    // For field 14 the physical number follows the slot byte: "0005" gives 5.
    QTest::newRow("call limit") << 14 << "0300051E" << 5;
    QTest::newRow("not hex") << 3 << "00G101" << -1;
    // Non-hex digits, or an item too short to hold four digits after the leading pair, give no
    // number.
    QTest::newRow("too short") << 3 << "001" << -1;
}

void TestParamsCodec::extPhysicalNumber()
{
    QFETCH(int, field);
    QFETCH(QString, item);
    QFETCH(int, physical);
    QCOMPARE(ExtCodec::physicalOf(field, item).value_or(-1), physical);
}

void TestParamsCodec::money_data()
{
    QTest::addColumn<QString>("text");
    // -999999 marks text that centsOf cannot read.
    QTest::addColumn<qint64>("cents"); // -999999 for no number
    QTest::addColumn<QString>("shortest");
    QTest::newRow("100.5") << "100.5" << qint64(10050) << "100.5";
    QTest::newRow("100.50") << "100.50" << qint64(10050) << "100.5";
    QTest::newRow("100") << "100" << qint64(10000) << "100";
    QTest::newRow("-5.5") << "-5.5" << qint64(-550) << "-5.5";
    QTest::newRow("0.05") << "0.05" << qint64(5) << "0.05";
    QTest::newRow("0.29 rounds right") << "0.29" << qint64(29) << "0.29";
    // Surrounding spaces are ignored, and a third decimal rounds half up: 12.345 gives 1235 cents.
    QTest::newRow("12.345 rounds up") << " 12.345 " << qint64(1235) << "12.35";
    QTest::newRow("text") << "abc" << qint64(-999999) << "";
    QTest::newRow("empty") << "" << qint64(-999999) << "";
}

// Round trip: the text is parsed to cents, then printed back in the shortest form, with trailing
// zeros and a bare point dropped.
void TestParamsCodec::money()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QFETCH(QString, shortest);
    const auto c = ExtCodec::centsOf(text);
    QCOMPARE(c.value_or(-999999), cents);
    if (c) {
        QCOMPARE(ExtCodec::moneyText(*c), shortest);
        QCOMPARE(ExtCodec::loadedAmount(text), shortest);
    } else {
        // loadedAmount turns unreadable or empty text into "0".
        QCOMPARE(ExtCodec::loadedAmount(text), QStringLiteral("0"));
    }
}

// The value is a sign byte, a four-hex-digit whole part and a hundredths byte, eight characters in
// all.
void TestParamsCodec::depositAmount_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("100.50") << "00006432" << true << "100.50" << qint64(10050);
    QTest::newRow("-12.50") << "01000C32" << true << "-12.50" << qint64(-1250);
    // Zero hundredths print the whole part alone, "1"; otherwise two decimals are kept, as in
    // "100.50".
    QTest::newRow("whole") << "00000100" << true << "1" << qint64(100);
    QTest::newRow("0.05") << "00000005" << true << "0.05" << qint64(5);
    // A sign other than 00 or 01, hundredths over 99, or fewer than eight characters are invalid.
    QTest::newRow("sign 02") << "02006432" << false << "" << qint64(0);
    QTest::newRow("hundredths over 99") << "00006464" << false << "" << qint64(0);
    QTest::newRow("short") << "000064" << false << "" << qint64(0);
}

void TestParamsCodec::depositAmount()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    const auto a = ExtCodec::depositAmount(value);
    QCOMPARE(a.has_value(), valid);
    if (a) {
        QCOMPARE(a->text, text);
        QCOMPARE(a->cents, cents);
    }
}

void TestParamsCodec::extCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    using namespace ExtCodec;
    // Commands are star-separated: message code, field number, four-hex physical number, then the
    // value parts.
    QTest::newRow("read all") << readAllCommand() << "20*FF*FFFF*FFFF";
    QTest::newRow("flexible") << flexibleCommand(5, QStringLiteral("801")) << "22*00*0005*801FFFFF";
    // The last argument is the current state, and the command sends the opposite: on sends 00 and
    // off sends 01.
    QTest::newRow("toggle on -> off") << toggleCommand(7, 5, true) << "22*07*0005*00";
    QTest::newRow("toggle off -> on") << toggleCommand(1, 16, false) << "22*01*0010*01";
    QTest::newRow("grade") << byteCommand(3, 16, 7) << "22*03*0010*07";
    // Numbers are written as two hex digits: 11 gives 0B. Physical 119 gives 0077.
    QTest::newRow("group 11") << byteCommand(6, 119, 11) << "22*06*0077*0B";
    // A single call-limit slot puts the slot byte before the physical number, the same layout
    // decode reads.
    QTest::newRow("call limit slot") << callLimitSlotCommand(5, 3, 30) << "22*14*030005*1E";
    QTest::newRow("call limits all set") << callLimitAllCommand(5, QStringLiteral("FFFFFFFFFFFFFFFF"))
                                         << "22*14*0005*FFFFFFFFFFFFFFFF";
    QTest::newRow("password cleared") << clearPasswordCommand(5) << "22*17*0005*FFFF";
    // Hour, minute and count are written as separate hex bytes: 30 minutes gives 1E.
    QTest::newRow("wake-up") << wakeUpCommand(5, 7, 30, 3) << "22*18*0005*07*1E*03";
    QTest::newRow("wake-up cleared") << clearWakeUpCommand(5) << "22*18*0005*FFFFFF";
    // Extension targets are A plus a three-hex index: 10 gives A00A. Outside group 2 is sent as
    // B001, one less, mirroring the decoding.
    QTest::newRow("forward to extension 10") << targetCommand(23, 5, extensionTarget(10)) << "22*23*0005*A00A";
    QTest::newRow("forward to group 2") << targetCommand(24, 5, outsideGroupTarget(2)) << "22*24*0005*B001";
    QTest::newRow("hot line outside") << targetCommand(22, 5, autoOutsideTarget()) << "22*22*0005*B000";
    QTest::newRow("deposit mode on") << depositModeCommand(5, true) << "22*43*0005*00";
    QTest::newRow("deposit mode off") << depositModeCommand(5, false) << "22*43*0005*FF";
    // Cents are split into a sign, a four-hex whole part and a hundredths byte: -1250 gives
    // 01*000C*32.
    QTest::newRow("set 100.50") << setDepositCommand(5, 10050) << "22*45*0005*00*0064*32";
    QTest::newRow("set -12.5") << setDepositCommand(5, -1250) << "22*45*0005*01*000C*32";
    QTest::newRow("add 5") << addDepositCommand(5, 500) << "22*460005*00*0005*00";
}

void TestParamsCodec::extCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QCOMPARE(command, expected);
}

// Each case gives a column, a stored value and the text the load step keeps after its range rules.
void TestParamsCodec::extLoadRules_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("grade 3") << int(Ext::GradeA) << "3" << "3";
    // Grades above 7, or empty, are loaded as 7. Leading zeros are dropped, so 07 gives 7.
    QTest::newRow("grade 9") << int(Ext::GradeA) << "9" << "7";
    QTest::newRow("grade 07") << int(Ext::PassGrade) << "07" << "7";
    QTest::newRow("grade empty") << int(Ext::CreGrade) << "" << "7";
    // Type 6 is out of range and falls back to 1, while 5 is kept.
    QTest::newRow("type 6") << int(Ext::Type) << "6" << "1";
    QTest::newRow("type 5") << int(Ext::Type) << "5" << "5";
    QTest::newRow("group 15") << int(Ext::Dept) << "15" << "15";
    // Group 16 is above 15 and falls back to 0. The trunk group falls back to 0 at 12.
    QTest::newRow("group 16") << int(Ext::UniGroup) << "16" << "0";
    QTest::newRow("trunk group 12") << int(Ext::TrkGroup) << "12" << "0";
    // Switch values other than 1 load as 0. For the AB grades, the two-character 01 loads as 0.
    QTest::newRow("switch 2") << int(Ext::ShowCall) << "2" << "0";
    QTest::newRow("switch 1") << int(Ext::SayInfo) << "1" << "1";
    QTest::newRow("AB grades 01") << int(Ext::ABGradeIn) << "01" << "0";
    // The fee falls back to 1 for text that is not a number, while the listen column falls back to
    // 0.
    QTest::newRow("fee not a number") << int(Ext::Fee) << "abc" << "1";
    QTest::newRow("fee 0") << int(Ext::Fee) << "0" << "0";
    QTest::newRow("listen not a number") << int(Ext::Listen) << "abc" << "0";
    QTest::newRow("call protect 1") << int(Ext::CallProtect) << "1" << "1";
    // Money columns are rounded to cents in the shortest form, and unreadable rent becomes 0.
    QTest::newRow("balance 12.345") << int(Ext::Fore) << "12.345" << "12.35";
    QTest::newRow("rent text") << int(Ext::Rent) << "x" << "0";
    // Codes are cut to ten characters.
    QTest::newRow("code cut to 10") << int(Ext::Code) << "12345678901" << "1234567890";
    // The deposit mode and the wake-up time are loaded unchanged.
    QTest::newRow("deposit mode as is") << int(Ext::CreType) << "FF" << "FF";
    QTest::newRow("wake-up as is") << int(Ext::WakeTime) << "071E" << "071E";
}

void TestParamsCodec::extLoadRules()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, loaded);
    QCOMPARE(ExtCodec::loadedText(Ext::Column(column), value), loaded);
}

// Each case gives a grid key, a record description, and the text, tick state and colour expected
// in the cell.
void TestParamsCodec::extCells_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("color");

    // The colour names come from ExtPresentation, so the test follows any change to their
    // spelling.
    const QString fuchsia = QLatin1String(ExtPresentation::Fuchsia);
    const QString silver = QLatin1String(ExtPresentation::Silver);
    const QString black = QLatin1String(ExtPresentation::Black);

    // The physical cell shows the physical number passed to cell(), 5, not anything from the
    // record.
    QTest::newRow("physical") << "Phy" << "" << "5" << false << "";
    QTest::newRow("code") << "Code" << "CsCode=801" << "801" << false << "";
    QTest::newRow("switch on") << "ShowCall" << "CsShowCall=1" << "" << true << "";
    QTest::newRow("switch off") << "ShowCall" << "CsShowCall=0" << "" << false << "";
    QTest::newRow("boolean on") << "Fee" << "CsFee=1" << "" << true << "";
    // The call limit ticks only when a value is present. Here the empty description still has the
    // sixteen zeros from recordOf, and shows unticked.
    QTest::newRow("no call limit") << "CallLimit" << "" << "" << false << "";
    QTest::newRow("call limit") << "CallLimit" << "CsCallLimit=0000001E00000000" << "" << true << "";
    // A password ticks only when set: "FFFF" and empty both show unticked.
    QTest::newRow("no password") << "Pass" << "CsPass=FFFF" << "" << false << "";
    QTest::newRow("empty password") << "Pass" << "" << "" << false << "";
    QTest::newRow("password") << "Pass" << "CsPass=1234" << "" << true << "";
    // Type 0 is shown in fuchsia and type 4 in silver. Other types, including text that is not a
    // number, are black, and unknown values show the type-1 label.
    QTest::newRow("type 0") << "Type" << "CsType=0" << "特权分机" << false << fuchsia;
    QTest::newRow("type 1") << "Type" << "CsType=1" << "普通分机" << false << black;
    QTest::newRow("type 4") << "Type" << "CsType=4" << "关闭" << false << silver;
    QTest::newRow("type text") << "Type" << "CsType=x" << "普通分机" << false << black;
    QTest::newRow("type 5") << "Type" << "CsType=5" << "调度分机" << false << black;
    // The wake-up time shows as hour and minute in decimal: 071E gives 07:30. A count of FF shows
    // as unlimited.
    QTest::newRow("wake time") << "WakeTime" << "CsWakeTime=071E;CsWakeType=03" << "07:30" << false << "";
    QTest::newRow("wake count") << "WakeType" << "CsWakeTime=071E;CsWakeType=03" << "3" << false << "";
    QTest::newRow("wake count unlimited") << "WakeType" << "CsWakeTime=071E;CsWakeType=FF" << "不限" << false << "";
    // When the time is FFFF, both wake-up cells are blank, whatever the count says.
    QTest::newRow("no wake-up") << "WakeTime" << "CsWakeTime=FFFF;CsWakeType=03" << "" << false << "";
    QTest::newRow("no wake-up count") << "WakeType" << "CsWakeTime=FFFF;CsWakeType=03" << "" << false << "";
    // Extension targets are resolved through the directory: A005 gives 8006. A target with no
    // matching extension, such as A0FF, is shown raw.
    QTest::newRow("hot line extension") << "HotType" << "CsHotType=A005" << "8006" << false << "";
    QTest::newRow("hot line outside") << "HotType" << "CsHotType=B000" << "出局" << false << "";
    QTest::newRow("hot line virtual") << "HotType" << "CsHotType=C000" << "虚拟号码" << false << "";
    QTest::newRow("hot line none") << "HotType" << "CsHotType=FFFF" << "" << false << "";
    QTest::newRow("hot line to no extension") << "HotType" << "CsHotType=A0FF" << "A0FF" << false << "";
    // Forward cells prefix the target with its kind. Outside group B2 shows its number, 2,
    // unchanged.
    QTest::newRow("forward extension") << "BusyCall" << "CsBusyCall=A005" << "内线-8006" << false << "";
    QTest::newRow("forward group") << "LeaveCall" << "CsLeaveCall=B2" << "外线组-2" << false << "";
    QTest::newRow("forward virtual") << "LongCall" << "CsLongCall=C000" << "虚拟号码" << false << "";
    QTest::newRow("forward none") << "LongCall" << "" << "" << false << "";
    QTest::newRow("three-party") << "TransBack" << "CsTransBack=1" << "三方通话" << false << "";
    QTest::newRow("two-party") << "TransBack" << "CsTransBack=0" << "两方通话" << false << "";
    QTest::newRow("no disturb all") << "NoFaze" << "CsNoFaze=00" << "全部" << false << "";
    QTest::newRow("no disturb inside") << "NoFaze" << "CsNoFaze=01" << "内线" << false << "";
    QTest::newRow("no disturb outside") << "NoFaze" << "CsNoFaze=02" << "外线" << false << "";
    // Only 00 to 02 have no-disturb labels, so 03 leaves the cell blank.
    QTest::newRow("no disturb off") << "NoFaze" << "CsNoFaze=03" << "" << false << "";
    // The rent shows with two decimals.
    QTest::newRow("rent") << "Rent" << "CsRent=30" << "30.00" << false << "";
    // Both 0 and FF mean no deposit, in black. Any other mode is fuchsia, and modes other than 1
    // show their number.
    QTest::newRow("no deposit 0") << "CreType" << "CsCreType=0" << "非押金" << false << black;
    QTest::newRow("no deposit FF") << "CreType" << "CsCreType=FF" << "非押金" << false << black;
    QTest::newRow("deposit") << "CreType" << "CsCreType=1" << "押  金" << false << fuchsia;
    QTest::newRow("deposit mode 5") << "CreType" << "CsCreType=5" << "方式5" << false << fuchsia;
    // Balances show with two decimals. They are fuchsia when non-zero, negative included, and
    // black at zero.
    QTest::newRow("balance") << "Fore" << "CsFore=100.5" << "100.50" << false << fuchsia;
    QTest::newRow("balance 0") << "Fore" << "CsFore=0" << "0.00" << false << black;
    QTest::newRow("cumulative negative") << "IniFore" << "CsIniFore=-5.5" << "-5.50" << false << fuchsia;
}

void TestParamsCodec::extCells()
{
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(QString, text);
    QFETCH(bool, tick);
    QFETCH(QString, color);
    FactoryDirectory directory;
    const int column = ExtGrid::columnOfKey(key);
    QVERIFY(column >= 0);
    // Physical number 5 is fixed for every case. The directory is passed for the extension-target
    // cells.
    const ExtPresentation::Cell c = ExtPresentation::cell(ExtGrid::column(column), recordOf(record), 5, directory);
    QCOMPARE(c.text, text);
    QCOMPARE(c.tick, tick);
    QCOMPARE(c.color, color);
}

// Runs the suite without a GUI application. The .moc include provides the meta-object code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestParamsCodec)
#include "tst_params_codec.moc"
