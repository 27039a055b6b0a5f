// The extension editing as pure rules: for every column what the operator is asked, and
// what an answer comes to (the "22" commands, or the message that refuses it); the answers
// of the dialogs (attribute, hot line, forwarding, deposit, call limits), the corrected
// cumulative deposit, the quick settings and the group call of a trunk.

#include "FactoryDirectory.h"
#include "params/extensions/ExtEdit.h"
#include "params/extensions/ExtQuickSettings.h"
#include "params/extensions/GroupCallEditor.h"

#include <QTest>

namespace {

// "CsColumn=value;…" on a record whose call limits are all "00".
ExtRecord recordOf(const QString &description)
{
    // Starts from a record with all eight call limits at 00 and the deposit mode at FF. Each
    // "name=value" part then overrides the column whose columnName matches; a part naming no
    // column is ignored. An empty description gives just those defaults. section from field 1 to
    // the end keeps any further '=' inside the value.
    ExtRecord r;
    r[Ext::CallLimit] = QStringLiteral("0000000000000000");
    r[Ext::CreType] = QStringLiteral("FF");
    for (const QString &part : description.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char('='), 0, 0);
        // Compares against every column, so names must be record column names such as CsCode, not
        // grid keys such as Code.
        for (int c = 0; c < Ext::ColumnCount; ++c) {
            if (Ext::columnName(Ext::Column(c)) == name)
                r[Ext::Column(c)] = part.section(QLatin1Char('='), 1);
        }
    }
    return r;
}

// The columns that a double-click turns over, with their field numbers and record columns.
struct Toggle
{
    // key is the grid column key passed to ExtEdit, field is the two-digit number in the command,
    // and column is the record column that holds the switch.
    const char *key;
    int field;
    const char *column;
};
// The entries are not ordered by field number, so CallRob's field 1 comes last. Each entry gives
// the two rows that columns_data builds.
const Toggle kToggles[] = {
    {"ABGradeIn", 2, "CsABGradeIn"},   {"ShowCall", 7, "CsShowCall"},     {"GradeLand", 8, "CsGradeLand"},
    {"GradeCommOnly", 9, "CsGradeCommOnly"}, {"GradeDDD", 10, "CsGradeDDD"}, {"GradeSever", 11, "CsGradeSever"},
    {"CallInTrans", 12, "CsCallInTrans"}, {"CallOut", 13, "CsCallOut"},   {"Calln", 15, "CsCalln"},
    {"Line", 20, "CsLine"},             {"LineInfo", 21, "CsLineInfo"},   {"GetTrans", 26, "CsGetTrans"},
    {"TransBack", 19, "CsTransBack"},   {"InCallHint", 27, "CsInCallHint"}, {"InsideSave", 29, "CsInsideSave"},
    {"ZoomOut", 30, "CsZoomOut"},       {"StrongInto", 31, "CsStrongInto"}, {"LookInCall", 33, "CsLookInCall"},
    {"UniChief", 36, "CsUniChief"},     {"BillReport", 37, "CsBillReport"}, {"AgentAll", 38, "CsAgentAll"},
    {"AgentGroup", 39, "CsAgentGroup"}, {"Fee", 47, "CsFee"},             {"Listen", 48, "CsListen"},
    {"ListenIn", 49, "CsListenIn"},     {"CallProtect", 50, "CsCallProtect"}, {"CallRob", 1, "CsCallRob"},
    {"ExtPoleSwitch", 51, "CsExtPoleSwitch"},
};

using Choice = ExtEdit::HotLineChoice;
using Forward = ExtEdit::ForwardChoice;

} // namespace

// Registering the type lets ExtEdit::Dialog be a QTest data column in dialogs_data.
Q_DECLARE_METATYPE(ExtEdit::Dialog)

class TestParamsExtEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void columns_data();
    void columns();
    void requests_data();
    void requests();
    void dialogs_data();
    void dialogs();
    void flexibleLength_data();
    void flexibleLength();
    void attribute_data();
    void attribute();
    void hotLineStart_data();
    void hotLineStart();
    void hotLine_data();
    void hotLine();
    void forwardStart_data();
    void forwardStart();
    void forward_data();
    void forward();
    void deposit_data();
    void deposit();
    void cumulative_data();
    void cumulative();
    void callLimitCells_data();
    void callLimitCells();
    void callLimitEntries_data();
    void callLimitEntries();
    void quickGrade_data();
    void quickGrade();
    void quickWakeUp_data();
    void quickWakeUp();
    void groupCallCells_data();
    void groupCallCells();
    void groupCallEntries_data();
    void groupCallEntries();
};

// Physical number 5 (flexible number 8006), flexible numbers of at most 4 digits.
void TestParamsExtEdit::columns_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");

    // A stored 1 sends 00 and a stored 0 sends 01, so the command carries the opposite of the
    // stored switch. The field number is zero-padded, so CallRob's 1 goes out as 01.
    for (const Toggle &t : kToggles) {
        const QString field = QString::asprintf("%02d", t.field);
        QTest::addRow("%s on", t.key) << t.key << QString::fromLatin1(t.column) + "=1" << ""
                                      << QStringList{"22*" + field + "*0005*00"} << "";
        QTest::addRow("%s off", t.key) << t.key << QString::fromLatin1(t.column) + "=0" << ""
                                       << QStringList{"22*" + field + "*0005*01"} << "";
    }

    // The code is padded with F to eight digits: 801 becomes 801FFFFF and 8006 becomes 8006FFFF.
    QTest::newRow("code 801") << "Code" << "CsCode=8006" << "801" << QStringList{"22*00*0005*801FFFFF"} << "";
    // columns() passes 4 as the longest flexible code, so only two to four digits are allowed.
    // Five digits and one digit get the length message.
    QTest::newRow("code 12345 too long") << "Code" << "" << "12345" << QStringList{} << "弹性编码最大可以设置2到4位!";
    QTest::newRow("code 7 too short") << "Code" << "" << "7" << QStringList{} << "弹性编码最大可以设置2到4位!";
    QTest::newRow("code not digits") << "Code" << "" << "12a" << QStringList{} << "弹编号码输入错误，请重新输入！";
    QTest::newRow("code 12.5") << "Code" << "" << "12.5" << QStringList{} << "弹编号码输入错误，请重新输入！";
    QTest::newRow("code 1e3") << "Code" << "" << "1e3" << QStringList{} << "弹编号码输入错误，请重新输入！";
    // A code of only zeros is refused as wrong input, not for its length, even though it has two
    // digits.
    QTest::newRow("code 0") << "Code" << "" << "00" << QStringList{} << "弹编号码输入错误，请重新输入！";
    // 8010 is taken by extension 9, so it is refused as a duplicate. Extension 5's own 8006 is
    // accepted again.
    QTest::newRow("code of extension 9") << "Code" << "" << "8010" << QStringList{} << "弹编号码重复，请重新输入！";
    QTest::newRow("own code again") << "Code" << "" << "8006" << QStringList{"22*00*0005*8006FFFF"} << "";

    // Grades go out as two hex digits. A whole value written as 3.0 is accepted, while 2.5, 0 and
    // text are refused.
    QTest::newRow("grade A 3") << "GradeA" << "" << "3" << QStringList{"22*03*0005*03"} << "";
    QTest::newRow("grade A 3.0") << "GradeA" << "" << "3.0" << QStringList{"22*03*0005*03"} << "";
    QTest::newRow("grade A 2.5") << "GradeA" << "" << "2.5" << QStringList{} << "等级输入错误，请重新输入！";
    QTest::newRow("grade A 0") << "GradeA" << "" << "0" << QStringList{} << "等级输入错误，请重新输入！";
    QTest::newRow("grade A text") << "GradeA" << "" << "x" << QStringList{} << "等级输入错误，请重新输入！";
    QTest::newRow("grade B 7") << "GradeB" << "" << "7" << QStringList{"22*04*0005*07"} << "";
    QTest::newRow("grade B 8") << "GradeB" << "" << "8" << QStringList{} << "等级输入错误，请重新输入！";
    // 11 goes out as 0B. The limits differ by column: group and trunk group end at 11, hunt group
    // at 15, password grade at 8, and grade B at 7.
    QTest::newRow("group 11") << "Dept" << "" << "11" << QStringList{"22*06*0005*0B"} << "";
    QTest::newRow("group 12") << "Dept" << "" << "12" << QStringList{} << "分机组号输入错误，请重新输入！";
    QTest::newRow("password grade 8") << "PassGrade" << "" << "8" << QStringList{"22*16*0005*08"} << "";
    QTest::newRow("password grade 9") << "PassGrade" << "" << "9" << QStringList{} << "等级输入错误，请重新输入！";
    QTest::newRow("barge-in grade 8") << "InGrade" << "" << "8" << QStringList{"22*32*0005*08"} << "";
    // A is refused even though it would read as 10 in hex, which is beyond 8.
    QTest::newRow("barge-in grade A (hex 10)") << "InGrade" << "" << "A" << QStringList{} << "强插/强拆等级输入错误，请重新输入！";
    QTest::newRow("trunk group 11") << "TrkGroup" << "" << "11" << QStringList{"22*34*0005*0B"} << "";
    QTest::newRow("trunk group 12") << "TrkGroup" << "" << "12" << QStringList{} << "中继组号输入错误，请重新输入！";
    QTest::newRow("hunt group 15") << "UniGroup" << "" << "15" << QStringList{"22*35*0005*0F"} << "";
    QTest::newRow("hunt group 16") << "UniGroup" << "" << "16" << QStringList{} << "连选组号输入错误，请重新输入！";
    QTest::newRow("rent 99") << "Rent" << "" << "99" << QStringList{"22*41*0005*63"} << "";
    // For the rent, text is read as 0 and sent, while a fraction or an exponent too large to be a
    // rent is refused. 99 goes out as 63.
    QTest::newRow("rent text counts as 0") << "Rent" << "" << "x" << QStringList{"22*41*0005*00"} << "";
    QTest::newRow("rent 100") << "Rent" << "" << "100" << QStringList{} << "月租费输入错误，请重新输入！";
    QTest::newRow("rent 12.7 is no whole number") << "Rent" << "" << "12.7" << QStringList{} << "月租费输入错误，请重新输入！";
    QTest::newRow("rent 1e30") << "Rent" << "" << "1e30" << QStringList{} << "月租费输入错误，请重新输入！";
    QTest::newRow("caller-display fee 5") << "ShowIdFee" << "" << "5" << QStringList{"22*42*0005*05"} << "";
    QTest::newRow("caller-display fee 2.5") << "ShowIdFee" << "" << "2.5" << QStringList{} << "来显费输入错误，请重新输入！";
    QTest::newRow("deposit grade 8") << "CreGrade" << "" << "8" << QStringList{"22*44*0005*08"} << "";
    QTest::newRow("deposit grade 9") << "CreGrade" << "" << "9" << QStringList{} << "押金等级输入错误，请重新输入！";

    // Clearing the password sends FFFF whatever the input.
    QTest::newRow("password cleared") << "Pass" << "CsPass=1234" << "" << QStringList{"22*17*0005*FFFF"} << "";

    const QString wakeWrong = QStringLiteral("叫醒时间输入错误，请重新输入！");
    // HHMM then an optional count: 073003 gives hour 07, minute 30 as 1E, and count 03. A missing
    // count or 00 becomes 1, and 255 is FF. 301 is over 255 and becomes 1 rather than being
    // refused. An empty input clears with FFFFFF.
    QTest::newRow("wake-up 073003") << "WakeTime" << "" << "073003" << QStringList{"22*18*0005*07*1E*03"} << "";
    QTest::newRow("wake-up count 00 is 1") << "WakeType" << "" << "073000" << QStringList{"22*18*0005*07*1E*01"} << "";
    QTest::newRow("wake-up without a count") << "WakeTime" << "" << "0630" << QStringList{"22*18*0005*06*1E*01"} << "";
    QTest::newRow("wake-up count 255") << "WakeTime" << "" << "0730255" << QStringList{"22*18*0005*07*1E*FF"} << "";
    QTest::newRow("wake-up count 301 is 1") << "WakeTime" << "" << "0730301" << QStringList{"22*18*0005*07*1E*01"} << "";
    // The hour must be below 24 and the minute below 60, with four to seven digits and nothing but
    // digits.
    QTest::newRow("wake-up 246001") << "WakeTime" << "" << "246001" << QStringList{} << wakeWrong;
    QTest::newRow("wake-up minute 60") << "WakeTime" << "" << "0760" << QStringList{} << wakeWrong;
    QTest::newRow("wake-up of three digits") << "WakeTime" << "" << "073" << QStringList{} << wakeWrong;
    QTest::newRow("wake-up of eight digits") << "WakeTime" << "" << "07300301" << QStringList{} << wakeWrong;
    QTest::newRow("wake-up 07:30") << "WakeTime" << "" << "07:30" << QStringList{} << wakeWrong;
    QTest::newRow("wake-up cleared") << "WakeTime" << "" << "" << QStringList{"22*18*0005*FFFFFF"} << "";

    // Clearing the input turns no-disturb off with 03. Only 00 to 02 may be typed, so 3 is
    // refused.
    QTest::newRow("no disturb off") << "NoFaze" << "" << "" << QStringList{"22*28*0005*03"} << "";
    QTest::newRow("no disturb outside") << "NoFaze" << "" << "02" << QStringList{"22*28*0005*02"} << "";
    QTest::newRow("no disturb 3") << "NoFaze" << "" << "3" << QStringList{} << "免打扰方式输入错误，请重新输入！";

    // Leaving deposit mode sends the mode off first and then a zeroed balance, in that order.
    // Entering it, from FF, sends a single 00.
    QTest::newRow("deposit mode off: two commands in order")
        << "CreType" << "CsCreType=1" << "" << QStringList{"22*43*0005*FF", "22*45*0005*00*0000*00"} << "";
    QTest::newRow("deposit mode on") << "CreType" << "CsCreType=FF" << "" << QStringList{"22*43*0005*00"} << "";

    // The user text goes through the in-place editor and the physical number has no edit, so both
    // come to nothing.
    QTest::newRow("user text is not sent") << "Info" << "" << "x" << QStringList{} << "";
    QTest::newRow("physical number") << "Phy" << "" << "x" << QStringList{} << "";
}

void TestParamsExtEdit::columns()
{
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(QString, input);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    FactoryDirectory directory;
    // Every row here must need no dialog, so these columns all go through the input path of
    // outcomeFor. outcomeFor gets physical number 5 and 4 as the longest flexible code.
    QCOMPARE(ExtEdit::dialogFor(key, recordOf(record)), ExtEdit::Dialog::None);
    const EditOutcome outcome = ExtEdit::outcomeFor(key, 5, recordOf(record), input, directory, 4);
    QCOMPARE(outcome.commands, commands);
    QCOMPARE(outcome.message, message);
    // Only a refusal carries the warning icon and an empty caption; an accepted edit is not
    // checked for them.
    if (outcome.refuses()) {
        QCOMPARE(outcome.icon, Prompter::Icon::Warning);
        QCOMPARE(outcome.caption, QString()); // the program's title
    }
}

void TestParamsExtEdit::requests_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prompt"); // or the question
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("initial");
    const int none = int(EditRequest::Kind::None);
    const int now = int(EditRequest::Kind::Immediate);
    const int ask = int(EditRequest::Kind::Question);
    const int input = int(EditRequest::Kind::Input);

    QTest::newRow("switch") << "ShowCall" << "CsShowCall=1" << now << "" << "" << "";
    QTest::newRow("code") << "Code" << "CsCode=8006" << input << "请输入弹性编码" << "(弹性编码最大可以设置2到4位)" << "8006";
    QTest::newRow("grade A") << "GradeA" << "CsGradeA=3" << input << "请输入等级A" << "(等级为1-7)" << "3";
    QTest::newRow("group") << "Dept" << "CsDept=2" << input << "请输入分机组号" << "(0-11)" << "2";
    QTest::newRow("barge-in") << "InGrade" << "" << input << "请输入强插/强拆等级"
                              << "(1-8，只能强插/强拆设置等级以下的分机。)" << "";
    QTest::newRow("rent") << "Rent" << "CsRent=30" << input << "请输入月租费" << "(0-99)" << "30";
    // With no stored deposit grade the prompt starts at 7; otherwise it starts at the stored
    // grade.
    QTest::newRow("deposit grade empty") << "CreGrade" << "" << input << "请输入押金等级(1-8)" << "" << "7";
    QTest::newRow("deposit grade 3") << "CreGrade" << "CsCreGrade=3" << input << "请输入押金等级(1-8)" << "" << "3";
    // Only a set password asks before clearing. FFFF or an empty value means no password, and
    // nothing is asked.
    QTest::newRow("password set") << "Pass" << "CsPass=1234" << ask << "确认要清除密码？" << "" << "";
    QTest::newRow("no password") << "Pass" << "CsPass=FFFF" << none << "" << "" << "";
    QTest::newRow("no password, empty") << "Pass" << "" << none << "" << "" << "";
    // The initial text rebuilds HHMMTT from storage: 071E and 03 give 073003. An FF count becomes
    // 255, so 0600 with FF gives 0600255. A time of FFFF gives an empty start.
    QTest::newRow("wake-up set") << "WakeTime" << "CsWakeTime=071E;CsWakeType=03" << input << "请输入叫醒时间"
                                 << "(格式为HHMMTT/时时分分叫醒次数)" << "073003";
    QTest::newRow("wake-up unlimited") << "WakeType" << "CsWakeTime=0600;CsWakeType=FF" << input << "请输入叫醒时间"
                                       << "(格式为HHMMTT/时时分分叫醒次数)" << "0600255";
    QTest::newRow("no wake-up") << "WakeTime" << "CsWakeTime=FFFF;CsWakeType=0" << input << "请输入叫醒时间"
                                << "(格式为HHMMTT/时时分分叫醒次数)" << "";
    QTest::newRow("no disturb inside") << "NoFaze" << "CsNoFaze=01" << input << "请输入免打扰方式（取消免打扰请清除并回车）"
                                       << "(00-全部，01-内线，02-外线)" << "01";
    // The off state 03 and FF both start from an empty edit.
    QTest::newRow("no disturb off") << "NoFaze" << "CsNoFaze=03" << input << "请输入免打扰方式（取消免打扰请清除并回车）"
                                    << "(00-全部，01-内线，02-外线)" << "";
    QTest::newRow("no disturb FF") << "NoFaze" << "CsNoFaze=FF" << input << "请输入免打扰方式（取消免打扰请清除并回车）"
                                   << "(00-全部，01-内线，02-外线)" << "";
    // Leaving deposit mode asks first, because it clears the balance. Entering it happens at once.
    QTest::newRow("deposit mode on") << "CreType" << "CsCreType=1" << ask
                                     << "取消押金方式将清除押金余额和初始押金！确认？" << "" << "";
    QTest::newRow("deposit mode off") << "CreType" << "CsCreType=FF" << now << "" << "" << "";
    // The balance and the cumulative deposit have no edit at all outside deposit mode.
    QTest::newRow("balance without deposit") << "Fore" << "CsCreType=FF" << none << "" << "" << "";
    QTest::newRow("cumulative without deposit") << "IniFore" << "CsCreType=FF" << none << "" << "" << "";
    QTest::newRow("user text") << "Info" << "" << none << "" << "" << "";
    QTest::newRow("owner") << "CustId" << "" << none << "" << "" << "";
    QTest::newRow("message flag") << "SayInfo" << "" << none << "" << "" << "";
}

void TestParamsExtEdit::requests()
{
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(int, kind);
    QFETCH(QString, prompt);
    QFETCH(QString, note);
    QFETCH(QString, initial);
    // The 4 here is the longest flexible code, and it appears in the code's note as 2 to 4.
    const EditRequest r = ExtEdit::requestFor(key, recordOf(record), 4);
    QCOMPARE(int(r.kind), kind);
    // A question carries its text in question, every other kind in prompt; the column compares
    // whichever one applies.
    QCOMPARE(r.kind == EditRequest::Kind::Question ? r.question : r.prompt, prompt);
    QCOMPARE(r.note, note);
    QCOMPARE(r.initial, initial);
    QCOMPARE(r.caption, QString());
}

void TestParamsExtEdit::dialogs_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");
    QTest::addColumn<ExtEdit::Dialog>("dialog");
    using D = ExtEdit::Dialog;
    QTest::newRow("attribute") << "Type" << "" << D::Attribute;
    QTest::newRow("hot line") << "HotType" << "" << D::HotLine;
    QTest::newRow("busy") << "BusyCall" << "" << D::Forward;
    QTest::newRow("away") << "LeaveCall" << "" << D::Forward;
    QTest::newRow("no answer") << "LongCall" << "" << D::Forward;
    QTest::newRow("call limits") << "CallLimit" << "" << D::CallLimit;
    // The balance opens the deposit dialog for modes 1 and 0 alike. Only FF, meaning no deposit,
    // opens nothing.
    QTest::newRow("balance in deposit mode") << "Fore" << "CsCreType=1" << D::Deposit;
    QTest::newRow("balance, mode 0") << "Fore" << "CsCreType=0" << D::Deposit;
    QTest::newRow("balance without deposit") << "Fore" << "CsCreType=FF" << D::None;
    QTest::newRow("cumulative in deposit mode") << "IniFore" << "CsCreType=2" << D::CumulativeDeposit;
    QTest::newRow("cumulative without deposit") << "IniFore" << "CsCreType=FF" << D::None;
    QTest::newRow("grade") << "GradeA" << "" << D::None;
}

void TestParamsExtEdit::dialogs()
{
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(ExtEdit::Dialog, dialog);
    QCOMPARE(ExtEdit::dialogFor(key, recordOf(record)), dialog);
}

void TestParamsExtEdit::flexibleLength_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("length");
    QTest::newRow("4") << "4" << 4;
    QTest::newRow("1") << "1" << 1;
    // Only 1 and 4 are shown kept. 0, 8 and text all fall back to 7.
    QTest::newRow("0") << "0" << 7;
    QTest::newRow("8") << "8" << 7;
    QTest::newRow("text") << "x" << 7;
}

void TestParamsExtEdit::flexibleLength()
{
    QFETCH(QString, value);
    QFETCH(int, length);
    QCOMPARE(ExtEdit::flexibleLength(value), length);
}

void TestParamsExtEdit::attribute_data()
{
    QTest::addColumn<int>("value"); // -1: cancelled
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("special") << 0 << QStringList{"22*05*0005*00"};
    QTest::newRow("closed") << 4 << QStringList{"22*05*0005*04"};
    QTest::newRow("dispatch") << 5 << QStringList{"22*05*0005*05"};
    QTest::newRow("cancelled") << -1 << QStringList{};
}

void TestParamsExtEdit::attribute()
{
    QFETCH(int, value);
    QFETCH(QStringList, commands);
    // A value of -1 in the data is passed as nullopt, the cancelled dialog. It gives no command
    // and still counts as no refusal.
    const EditOutcome o = ExtEdit::attributeOutcome(5, value < 0 ? std::nullopt : std::optional<int>(value));
    QCOMPARE(o.commands, commands);
    QVERIFY(!o.refuses());
}

void TestParamsExtEdit::hotLineStart_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("number");
    // A009 is looked up as physical 9, which gives 8010. B000 and C000 pick their modes with no
    // number. FFFF and an empty target both start on the extension mode with an empty number.
    QTest::newRow("extension 9") << "A009" << int(Choice::Extension) << "8010";
    QTest::newRow("outside") << "B000" << int(Choice::AutoOutside) << "";
    QTest::newRow("virtual") << "C000" << int(Choice::VirtualNumber) << "";
    QTest::newRow("none") << "FFFF" << int(Choice::Extension) << "";
    QTest::newRow("empty") << "" << int(Choice::Extension) << "";
}

void TestParamsExtEdit::hotLineStart()
{
    QFETCH(QString, target);
    QFETCH(int, mode);
    QFETCH(QString, number);
    FactoryDirectory directory;
    const Choice start = ExtEdit::hotLineStart(recordOf("CsHotType=" + target), directory);
    QCOMPARE(start.mode, mode);
    QCOMPARE(start.number, number);
}

void TestParamsExtEdit::hotLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");
    QTest::newRow("extension 8010") << int(Choice::Extension) << "8010" << QStringList{"22*22*0005*A009"} << "";
    // The extension's own number is dropped without a message. An unknown number is refused under
    // the caption checked in hotLine().
    QTest::newRow("its own number") << int(Choice::Extension) << "8006" << QStringList{} << "";
    QTest::newRow("unknown") << int(Choice::Extension) << "9999" << QStringList{} << "分机号码输入错误！";
    // An empty number in the extension mode clears the hot line just as the clear mode does. The
    // outside mode ignores any number given.
    QTest::newRow("empty edit") << int(Choice::Extension) << "" << QStringList{"22*22*0005*FFFF"} << "";
    QTest::newRow("outside") << int(Choice::AutoOutside) << "8010" << QStringList{"22*22*0005*B000"} << "";
    QTest::newRow("virtual") << int(Choice::VirtualNumber) << "" << QStringList{"22*22*0005*C000"} << "";
    QTest::newRow("cleared") << int(Choice::Clear) << "" << QStringList{"22*22*0005*FFFF"} << "";
}

void TestParamsExtEdit::hotLine()
{
    QFETCH(int, mode);
    QFETCH(QString, number);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    FactoryDirectory directory;
    const EditOutcome o = ExtEdit::hotLineOutcome(5, {mode, number}, directory);
    QCOMPARE(o.commands, commands);
    QCOMPARE(o.message, message);
    if (o.refuses())
        QCOMPARE(o.caption, QStringLiteral("转移分机"));
}

void TestParamsExtEdit::forwardStart_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("number");
    QTest::newRow("extension 9") << "A009" << int(Forward::Extension) << "8010";
    // The stored B2 opens as group 2. C000 has no forwarding mode of its own and opens on the
    // extension mode with no number.
    QTest::newRow("group 2, as stored") << "B2" << int(Forward::OutsideGroup) << "2";
    QTest::newRow("virtual") << "C000" << int(Forward::Extension) << "";
    QTest::newRow("none") << "FFFF" << int(Forward::Extension) << "";
}

void TestParamsExtEdit::forwardStart()
{
    QFETCH(QString, target);
    QFETCH(int, mode);
    QFETCH(QString, number);
    FactoryDirectory directory;
    const Forward start = ExtEdit::forwardStart(target, directory);
    QCOMPARE(start.mode, mode);
    QCOMPARE(start.number, number);
}

void TestParamsExtEdit::forward_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");
    const QString groupWrong = QStringLiteral("外线转移组输入错误，请重新输入！");
    // Group n goes out as B followed by n-1 in three digits: 2 gives B001 and 4 gives B003. Only 1
    // to 4 are allowed, and an empty group clears with FFFF.
    QTest::newRow("group 2") << "BusyCall" << int(Forward::OutsideGroup) << "2" << QStringList{"22*23*0005*B001"} << "";
    QTest::newRow("group 1") << "LeaveCall" << int(Forward::OutsideGroup) << "1" << QStringList{"22*24*0005*B000"} << "";
    QTest::newRow("group 4") << "LongCall" << int(Forward::OutsideGroup) << "4" << QStringList{"22*25*0005*B003"} << "";
    QTest::newRow("group 5") << "BusyCall" << int(Forward::OutsideGroup) << "5" << QStringList{} << groupWrong;
    QTest::newRow("group 0") << "BusyCall" << int(Forward::OutsideGroup) << "0" << QStringList{} << groupWrong;
    QTest::newRow("group 12") << "BusyCall" << int(Forward::OutsideGroup) << "12" << QStringList{} << groupWrong;
    QTest::newRow("group emptied") << "BusyCall" << int(Forward::OutsideGroup) << "" << QStringList{"22*23*0005*FFFF"} << "";
    QTest::newRow("extension 8010") << "BusyCall" << int(Forward::Extension) << "8010" << QStringList{"22*23*0005*A009"} << "";
    // Unlike the hot line, both the extension's own number and an unknown number give nothing,
    // with no message.
    QTest::newRow("itself: nothing") << "LeaveCall" << int(Forward::Extension) << "8006" << QStringList{} << "";
    QTest::newRow("unknown: nothing") << "LongCall" << int(Forward::Extension) << "9999" << QStringList{} << "";
    QTest::newRow("extension emptied") << "LongCall" << int(Forward::Extension) << "" << QStringList{"22*25*0005*FFFF"} << "";
}

void TestParamsExtEdit::forward()
{
    QFETCH(QString, key);
    QFETCH(int, mode);
    QFETCH(QString, number);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    FactoryDirectory directory;
    // forwardField turns the column key into the command field: busy is 23, away is 24 and no
    // answer is 25, as the expected commands show.
    const EditOutcome o = ExtEdit::forwardOutcome(ExtEdit::forwardField(key), 5, {mode, number}, directory);
    QCOMPARE(o.commands, commands);
    QCOMPARE(o.message, message);
}

void TestParamsExtEdit::deposit_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("commands");
    const QStringList refused;
    // The sign goes first, 00 for plus and 01 for minus, then the whole amount as four hex digits
    // and the hundredths as two. 100.50 gives 0064 and 32, since 64 is 100 and 32 is 50. 12.346
    // rounds to 12.35, which gives 000C and 23.
    QTest::newRow("set -12.5") << "0" << false << "-12.5" << QStringList{"22*45*0005*01*000C*32"};
    QTest::newRow("set 100.50") << "20" << false << "100.50" << QStringList{"22*45*0005*00*0064*32"};
    QTest::newRow("set 12.346 rounds") << "0" << false << "12.346" << QStringList{"22*45*0005*00*000C*23"};
    QTest::newRow("set 999") << "0" << false << "999" << QStringList{"22*45*0005*00*03E7*00"};
    QTest::newRow("set -999") << "0" << false << "-999" << QStringList{"22*45*0005*01*03E7*00"};
    // A set amount must stay within ±999.
    QTest::newRow("set 999.01") << "0" << false << "999.01" << refused;
    // An add is checked on the sum: 996+5 is 1001 and refused, while 996+3 is 999 and allowed. The
    // add command then carries only the added 0003, not the new balance.
    QTest::newRow("add 5 to 996") << "996" << true << "5" << refused;
    QTest::newRow("add 3 to 996") << "996" << true << "3" << QStringList{"22*460005*00*0003*00"};
    QTest::newRow("add -5 to -996") << "-996" << true << "-5" << refused;
    QTest::newRow("add -0.5 to 0") << "0" << true << "-0.5" << QStringList{"22*460005*01*0000*32"};
    QTest::newRow("text") << "0" << false << "abc" << refused;
}

void TestParamsExtEdit::deposit()
{
    QFETCH(QString, balance);
    QFETCH(bool, add);
    QFETCH(QString, amount);
    QFETCH(QStringList, commands);
    const ExtRecord record = recordOf("CsCreType=1;CsFore=" + balance);
    const EditOutcome o = ExtEdit::depositOutcome(
        5, record, DepositEntry{add ? DepositEntry::Action::Add : DepositEntry::Action::Set, amount});
    QCOMPARE(o.commands, commands);
    // Every refusal, text included, gets the same range message.
    QCOMPARE(o.message, commands.isEmpty() ? QStringLiteral("押金金额不能低于或超过999，请重新输入！") : QString());
}

void TestParamsExtEdit::cumulative_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("cents"); // -1: refused
    QTest::newRow("empty is 0") << "" << qint64(0);
    QTest::newRow("12.5") << "12.5" << qint64(1250);
    // The blanks around the input are trimmed, 9999 is the largest amount, and an empty input
    // counts as 0 cents.
    QTest::newRow("9999") << " 9999 " << qint64(999900);
    QTest::newRow("10000") << "10000" << qint64(-1);
    QTest::newRow("-1") << "-1" << qint64(-1);
    QTest::newRow("text") << "abc" << qint64(-1);
}

void TestParamsExtEdit::cumulative()
{
    QFETCH(QString, input);
    QFETCH(qint64, cents);
    const ExtEdit::Cumulative c = ExtEdit::cumulativeValue(input);
    QCOMPARE(c.cents.value_or(-1), cents);
    QCOMPARE(c.message, cents < 0 ? QStringLiteral("输入错误，请重新输入！") : QString());
    // The prompt starts from the stored cumulative deposit, 130.5.
    const EditRequest r = ExtEdit::cumulativeRequest(recordOf("CsIniFore=130.5"));
    QCOMPARE(r.prompt, QStringLiteral("请输入修正的累计押金"));
    QCOMPARE(r.note, QStringLiteral("(0-9999)"));
    QCOMPARE(r.initial, QStringLiteral("130.5"));
    QCOMPARE(ExtEdit::cumulativeLogText("8006", "130.5", "200"), QStringLiteral("把分机8006的累计押金=>￥130.5设置为￥200"));
}

void TestParamsExtEdit::callLimitCells_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QStringList>("cells");
    // Two hex digits per slot over eight slots: 000A1E gives 0, 10 and 30. Unreadable pairs such
    // as ZZ, and slots the text is too short to reach, read as 0.
    QTest::newRow("two limits") << "000A1E0000000000" << QStringList{"0", "10", "30", "0", "0", "0", "0", "0"};
    QTest::newRow("all set") << "FFFFFFFFFFFFFFFF" << QStringList(8, "255");
    QTest::newRow("unreadable slots") << "0AZZ" << QStringList{"10", "0", "0", "0", "0", "0", "0", "0"};
}

void TestParamsExtEdit::callLimitCells()
{
    QFETCH(QString, limits);
    QFETCH(QStringList, cells);
    QCOMPARE(ExtEdit::callLimitCells(limits), cells);
    QCOMPARE(ExtEdit::callLimitHeaders(), (QStringList{"内线", "国际", "国内", "郊县", "市话", "特服", "移动", "呼入"}));
}

void TestParamsExtEdit::callLimitEntries_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("commands");
    // The slot digit pair comes before the physical number, so slot 3 of extension 5 is 030005. 30
    // goes out as 1E.
    QTest::newRow("30 minutes on slot 3") << 3 << "30" << QStringList{"22*14*030005*1E"};
    // Out-of-range minutes are clamped, not refused: 300 becomes 255 and -5 becomes 0. Text and
    // 2.5 both go out as 0.
    QTest::newRow("300 is 255") << 7 << "300" << QStringList{"22*14*070005*FF"};
    QTest::newRow("below 0 is 0") << 0 << "-5" << QStringList{"22*14*000005*00"};
    QTest::newRow("text is 0") << 1 << "abc" << QStringList{"22*14*010005*00"};
    QTest::newRow("2.5 is no whole number: 0") << 1 << "2.5" << QStringList{"22*14*010005*00"};
    // Slots run from 0 to 7, so slot 8 gives no command.
    QTest::newRow("slot 8") << 8 << "30" << QStringList{};
}

void TestParamsExtEdit::callLimitEntries()
{
    QFETCH(int, slot);
    QFETCH(QString, input);
    QFETCH(QStringList, commands);
    QCOMPARE(ExtEdit::callLimitOutcome(5, slot, input).commands, commands);
    QCOMPARE(ExtEdit::callLimitAllOutcome(5, true).commands, QStringList{"22*14*0005*FFFFFFFFFFFFFFFF"});
    QCOMPARE(ExtEdit::callLimitAllOutcome(5, false).commands, QStringList{"22*14*0005*0000000000000000"});
    const EditRequest r = ExtEdit::callLimitRequest(QStringLiteral("30"));
    QCOMPARE(r.prompt, QStringLiteral("请输入通话限时"));
    QCOMPARE(r.note, QStringLiteral("（0~255分）"));
    QCOMPARE(r.initial, QStringLiteral("30"));
}

void TestParamsExtEdit::quickGrade_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");
    const QString gradeWrong = QStringLiteral("等级输入错误，请重新输入！");
    const QString unknown = QStringLiteral("分机号码输入错误！");
    // 8025 is physical 24, which goes out as 0018, and the grade goes out as two hex digits. The
    // blanks around both parts and around the dash are trimmed.
    QTest::newRow("8025-3") << "8025-3" << QStringList{"22*03*0018*03"} << "";
    QTest::newRow("blanks around") << " 8025 - 7 " << QStringList{"22*03*0018*07"} << "";
    // A missing grade or dash gets the grade message, and a missing or unknown extension gets the
    // number message. An empty input gives nothing, with no message.
    QTest::newRow("grade 8") << "8025-8" << QStringList{} << gradeWrong;
    QTest::newRow("grade 0") << "8025-0" << QStringList{} << gradeWrong;
    QTest::newRow("grade 2.5") << "8025-2.5" << QStringList{} << gradeWrong;
    QTest::newRow("no grade") << "8025-" << QStringList{} << gradeWrong;
    QTest::newRow("no dash") << "8025" << QStringList{} << gradeWrong;
    QTest::newRow("unknown extension") << "9999-3" << QStringList{} << unknown;
    QTest::newRow("no extension") << "-3" << QStringList{} << unknown;
    QTest::newRow("nothing typed") << "" << QStringList{} << "";
}

void TestParamsExtEdit::quickGrade()
{
    QFETCH(QString, input);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    FactoryDirectory directory;
    const EditOutcome o = ExtQuick::gradeOutcome(input, directory);
    QCOMPARE(o.commands, commands);
    QCOMPARE(o.message, message);
    const EditRequest r = ExtQuick::gradeRequest();
    QCOMPARE(r.caption, QStringLiteral("分机等级快速设定"));
    QCOMPARE(r.prompt, QStringLiteral("请输入分机和等级"));
    QCOMPARE(r.note, QStringLiteral("例如，要设8025的等级为3，输入8025-3"));
}

void TestParamsExtEdit::quickWakeUp_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("commands");
    const QStringList wrong;
    // 8004 is physical 3. The time goes out in hex with the count fixed at 01: 2359 gives 17 and
    // 3B.
    QTest::newRow("8004-0630") << "8004-0630" << QStringList{"22*18*0003*06*1E*01"};
    QTest::newRow("8025-2359") << "8025-2359" << QStringList{"22*18*0018*17*3B*01"};
    // Every refusal shares the single wake-up message checked in quickWakeUp(). An empty input,
    // checked there as well, gives nothing at all.
    QTest::newRow("hour 24") << "8004-2430" << wrong;
    QTest::newRow("minute 60") << "8004-0660" << wrong;
    QTest::newRow("unknown extension") << "9999-0630" << wrong;
    QTest::newRow("no time") << "8004-" << wrong;
    QTest::newRow("no extension") << "-0630" << wrong;
    QTest::newRow("three digits") << "8004-063" << wrong;
    QTest::newRow("with a colon") << "8004-06:30" << wrong;
    QTest::newRow("no dash") << "80040630" << wrong;
}

void TestParamsExtEdit::quickWakeUp()
{
    QFETCH(QString, input);
    QFETCH(QStringList, commands);
    FactoryDirectory directory;
    const EditOutcome o = ExtQuick::wakeUpOutcome(input, directory);
    QCOMPARE(o.commands, commands);
    QCOMPARE(o.message, commands.isEmpty() ? QStringLiteral("叫醒时间输入错误，请重新输入！") : QString());
    QVERIFY(ExtQuick::wakeUpOutcome(QString(), directory).isNothing());
    const EditRequest r = ExtQuick::wakeUpRequest();
    QCOMPARE(r.caption, QStringLiteral("分机叫醒快速设定"));
    QCOMPARE(r.prompt, QStringLiteral("请输入分机和叫醒时间"));
    QCOMPARE(r.note, QStringLiteral("例如，要设8025的叫醒时间为点6点30分，输入8025-0630"));
}

void TestParamsExtEdit::groupCallCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cells");
    // Each pair of hex digits is a physical number shown as its flexible number, and FF shows
    // empty. Here 05 is 8006 and 09 is 8010. A short text leaves the remaining slots empty.
    QTest::newRow("two extensions") << "0005FFFFFFFFFFFF" << QStringList{"8001", "8006", "", "", "", "", "", ""};
    QTest::newRow("short text") << "09" << QStringList{"8010", "", "", "", "", "", "", ""};
    // ZZ is not hex and 78 matches no extension, so both show empty. 01 shows as 8002 and 00 as
    // 8001.
    QTest::newRow("not hex, or beyond the extensions")
        << "ZZ78FF0100000000" << QStringList{"", "", "", "8002", "8001", "8001", "8001", "8001"};
}

void TestParamsExtEdit::groupCallCells()
{
    QFETCH(QString, text);
    QFETCH(QStringList, cells);
    FactoryDirectory directory;
    QCOMPARE(GroupCall::cells(text, directory), cells);
    QCOMPARE(GroupCall::headers().first(), QStringLiteral("群呼分机1"));
    QCOMPARE(GroupCall::headers().last(), QStringLiteral("群呼分机8"));
}

void TestParamsExtEdit::groupCallEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");
    // The group number 2 is zero-padded to 0002, and the whole sixteen-digit string is rewritten
    // with the new pair in its slot.
    QTest::newRow("8010 into slot 1") << "0005FFFFFFFFFFFF" << 1 << "8010" << QStringList{"42*13*0002*0009FFFFFFFFFFFF"} << "";
    QTest::newRow("8003 into slot 2") << "0005FFFFFFFFFFFF" << 2 << "8003" << QStringList{"42*13*0002*000502FFFFFFFFFF"} << "";
    // A number already held in another slot is refused as a duplicate. Writing it again into its
    // own slot is allowed and resends the same string.
    QTest::newRow("in another slot") << "0005FFFFFFFFFFFF" << 2 << "8001" << QStringList{} << "分机号码输入重复！";
    QTest::newRow("again in its own slot") << "0005FFFFFFFFFFFF" << 0 << "8001" << QStringList{"42*13*0002*0005FFFFFFFFFFFF"} << "";
    QTest::newRow("unknown") << "0005FFFFFFFFFFFF" << 3 << "9999" << QStringList{} << "分机号码输入错误！";
    // A blank answer empties the slot to FF.
    QTest::newRow("emptied") << "0005FFFFFFFFFFFF" << 1 << " " << QStringList{"42*13*0002*00FFFFFFFFFFFFFF"} << "";
    // Only the first sixteen digits are used, so slot 7 is the last pair of those, and the four
    // extra F digits are dropped.
    QTest::newRow("the first sixteen of twenty") << "0005FFFFFFFFFFFFFFFF" << 7 << "8010"
                                                << QStringList{"42*13*0002*0005FFFFFFFFFF09"} << "";
    // A short text is padded with F to sixteen digits before the new pair is placed.
    QTest::newRow("a short text is F-filled") << "00" << 1 << "8002" << QStringList{"42*13*0002*0001FFFFFFFFFFFF"} << "";
    // Slots run from 0 to 7, so slot 8 gives nothing and no message.
    QTest::newRow("slot 8") << "0005FFFFFFFFFFFF" << 8 << "8010" << QStringList{} << "";
}

void TestParamsExtEdit::groupCallEntries()
{
    QFETCH(QString, text);
    QFETCH(int, slot);
    QFETCH(QString, input);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    FactoryDirectory directory;
    const EditOutcome o = GroupCall::outcome(2, text, slot, input, directory);
    QCOMPARE(o.commands, commands);
    QCOMPARE(o.message, message);
    const EditRequest r = GroupCall::request(QStringLiteral("8001"));
    QCOMPARE(r.prompt, QStringLiteral("请输入群呼分机弹编号码"));
    QCOMPARE(r.note, QStringLiteral("（取消直接空格回车）"));
    QCOMPARE(r.initial, QStringLiteral("8001"));
}

QTEST_GUILESS_MAIN(TestParamsExtEdit)
#include "tst_params_extedit.moc"
