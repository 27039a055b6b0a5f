// ComInit.ini: reading with defaults, the five groups of keys written, the file kept as
// the operator left it, the device names of the ports, the transports made from the
// settings, and the save rules of the settings window.

#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "operators/Operators.h"
#include "link/LinkSettings.h"
#include "link/SerialTransport.h"
#include "link/TcpTransport.h"
#include "link/TransportFactory.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Truncates any existing file and writes the bytes. A failed check here records the failure but
// only returns from this helper, so the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one in the byte comparisons below.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A file with every key present and set to "x", so that each value a write puts in shows.
QByteArray allKeysX()
{
    // Covers all seven sections the writes touch. "x" is out of range for every numeric key, so
    // reading this file gives the default for each of them.
    return "[parameter]\nAutoCheck=x\nComNum=x\nBaud=x\nParity=x\nDataBits=x\nStopBits=x\n\n"
           "[CHECK]\nMode=x\n\n[ConnectMode]\nMode=x\n\n[TCP]\nIPADD=x\nPort=x\n\n"
           "[TrancMode]\nMode=x\n\n"
           "[TrancCom]\nTrancMode=x\nComNum=x\nBaud=x\nParity=x\nDataBits=x\nStopBits=x\n\n"
           "[TrantTCP]\nIPADD=x\nPort=x\n";
}

// "Section/Key=value" for every key line whose value is not "x".
QStringList writtenKeys(const QByteArray &bytes)
{
    QStringList out;
    QString section;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Strips the first and last character of the header, so "[TCP]" (size 5) becomes
            // mid(1, 3) = "TCP". Section case is kept as written.
            section = line.mid(1, line.size() - 2);
        } else if (line.contains(QLatin1Char('=')) && !line.endsWith(QLatin1String("=x"))) {
            // The line is the trimmed text, so blanks around '=' would appear in the entry. The
            // files compared this way are written by the code itself.
            out << section + QLatin1Char('/') + line;
        }
    }
    // Sorted so the expected lists in the _data rows are given alphabetically and file order does
    // not matter.
    out.sort();
    return out;
}

TComSockConfig distinctiveLink()
{
    TComSockConfig c;
    c.mode = 1;
    c.checkMode = 2;
    c.autoCheck = 1;
    c.comNum = 4;
    c.activeComNum = 4;
    c.baud = 10;
    c.parity = 3;
    c.dataBits = 1;
    c.stopBits = 1;
    c.ipAddress = QStringLiteral("  10.0.0.5 ");
    c.port = QStringLiteral(" 4001 ");
    return c;
}

// Mode 2 is the TCP relay. autoCheck 1 is expected back as "TrancCom/TrancMode=1" in the write
// rows, and the padded address and port again test trimming.
TComSockConfig distinctiveRelay()
{
    TComSockConfig c;
    c.mode = 2;
    c.autoCheck = 1;
    c.comNum = 7;
    c.baud = 3;
    c.parity = 0;
    c.dataBits = 2;
    c.stopBits = 1;
    c.ipAddress = QStringLiteral("relay.local ");
    c.port = QStringLiteral(" 6000");
    return c;
}

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name; QTest runs the test once per
// row.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingKeysGiveSerialCom1At9600AndNoRelay_data();
    void missingKeysGiveSerialCom1At9600AndNoRelay();
    void templateFileReads();
    void readSettingsFillsOneRecord();
    void valuesOutsideTheirRangeTakeTheDefault_data();
    void valuesOutsideTheirRangeTakeTheDefault();
    void textsWithControlCharactersTakeTheDefault_data();
    void textsWithControlCharactersTakeTheDefault();
    void unreadableFileGivesDefaultsAndIsNotOverwritten();
    void eachWriteKindWritesItsKeys_data();
    void eachWriteKindWritesItsKeys();
    void writeKeepsTheOperatorsLayout_data();
    void writeKeepsTheOperatorsLayout();
    void lineSettingsForThePort_data();
    void lineSettingsForThePort();
    void devicesNameThePorts();
    void savedTcpChoiceConnectsAtNextStart();

    void saveNeedsRight91_data();
    void saveNeedsRight91();
    void saveSerialLink_data();
    void saveSerialLink();
    void saveChecksTcpInput_data();
    void saveChecksTcpInput();
    void saveRelayPage_data();
    void saveRelayPage();
    void saveThatCannotWriteChangesNothing();
};

void TestSettings::missingKeysGiveSerialCom1At9600AndNoRelay_data()
{
    // QByteArray() is null and means no file is written at all. The "empty file" row passes a
    // non-null empty array, so an empty file exists.
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("comments only") << QByteArray("; link settings\r\n# none yet\r\n");
    QTest::newRow("sections without keys")
        << QByteArray("[parameter]\n[CHECK]\n[ConnectMode]\n[TCP]\n[TrancMode]\n[TrancCom]\n[TrantTCP]\n");
    // Keys under an unrelated section must not count, and a [parameter] header with nothing under
    // it changes nothing.
    QTest::newRow("keys in other sections") << QByteArray("[Other]\nBaud=10\nMode=1\n[parameter]\n");
}

void TestSettings::missingKeysGiveSerialCom1At9600AndNoRelay()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    if (!content.isNull())
        writeFile(path, content);

    // The test expects a file with no usable key to count as a successful read that yields the
    // default records, not as a failure.
    LinkSettings s(path);
    s.read();
    QVERIFY(!s.lastReadFailed());
    QCOMPARE(s.link(), LinkSettings::defaultLink());
    QCOMPARE(s.relay(), LinkSettings::defaultRelay());
    QCOMPARE(s.link().mode, 0);
    QCOMPARE(s.relay().mode, 0);
    QCOMPARE(s.link().port, QStringLiteral("10001"));
    QCOMPARE(s.relay().port, QStringLiteral("10002"));

    // What the link then opens: COM1 at 9600 bits per second, no parity, 8 data bits, 1 stop bit.
    const TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(s);
    QVERIFY(c.transport);
    // Checking the kind first is what makes the static_cast to SerialTransport below valid.
    QCOMPARE(c.transport->kind(), Transport::Kind::Serial);
    // The default comNum is 0 and comNumber is 1, so comNumber is the zero-based comNum plus one.
    // defaultPortName likewise takes the one-based number.
    QCOMPARE(c.comNumber, 1);
    const SerialPortSettings port = static_cast<SerialTransport *>(c.transport.get())->settings();
    QCOMPARE(port.portName, LinkSettings::defaultPortName(1));
    QCOMPARE(port.baudRate, 9600);
    QCOMPARE(port.parity, QSerialPort::NoParity);
    QCOMPARE(port.dataBits, QSerialPort::Data8);
    QCOMPARE(port.stopBits, QSerialPort::OneStop);
    // A relay with mode 0 produces no transport; the result converts to false.
    QVERIFY(!TransportFactory::makeRelayTransport(s)); // relay off
}

void TestSettings::templateFileReads()
{
    TestHome home;
    // The template copied into the test home is the file a fresh install reads. Baud index 6 is
    // 9600 in the line-settings table further down.
    QVERIFY(CopyFromTemplate(home.paths().templateFile(QStringLiteral("ComInit.INI")), home.path()));
    LinkSettings s(home.paths().comInit());
    s.read();
    QCOMPARE(s.link().mode, 0);
    QCOMPARE(s.link().baud, 6);
    QCOMPARE(s.link().ipAddress, QStringLiteral("192.168.1.200"));
    QCOMPARE(s.link().port, QStringLiteral("10001"));
    QCOMPARE(s.relay().ipAddress, QStringLiteral("192.168.1.201"));
    QCOMPARE(s.relay().port, QStringLiteral("10002"));
    QCOMPARE(s.relay().mode, 0);

    // The name is found whatever its letter case.
    QVERIFY(QFile::rename(home.paths().comInit(), home.path() + QStringLiteral("/cominit.ini")));
    LinkSettings lower(home.paths().comInit());
    // The write goes through filePath(), the path the object resolved, so the read that follows
    // sees Baud=10 in the file the object actually uses.
    writeFile(lower.filePath(), "[parameter]\nBaud=10\n");
    lower.read();
    QCOMPARE(lower.link().baud, 10);
}

void TestSettings::readSettingsFillsOneRecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    writeFile(path, "[parameter]\nBaud=10\n[TrancMode]\nMode=2\n");
    LinkSettings s(path);
    // ReadSettings(1) reads only the relay record, leaving the link at its default.
    // ReadSettings(0) then fills the link and leaves the relay value already read.
    s.ReadSettings(1);
    QCOMPARE(s.relay().mode, 2);
    QCOMPARE(s.link(), LinkSettings::defaultLink());
    s.ReadSettings(0);
    QCOMPARE(s.link().baud, 10);
    QCOMPARE(s.relay().mode, 2);
}

void TestSettings::valuesOutsideTheirRangeTakeTheDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    // Each row names a field in the map built by the test and gives its value after reading. From
    // the rows, the ranges and defaults are: baud 0..10 (default 6), ComNum 0..15 (default 0),
    // Parity 0..4 (default 2), DataBits 0..3 (default 3), StopBits 0..1 (default 0), CHECK Mode
    // 0..2, link Mode 0..1, relay Mode 0..2.
    QTest::newRow("baud 10") << QByteArray("[parameter]\nBaud=10\n") << "link.baud" << 10;
    // Blanks around both key and value are ignored: "Baud =  8 " reads as 8.
    QTest::newRow("baud blanks around") << QByteArray("[parameter]\nBaud =  8 \n") << "link.baud" << 8;
    QTest::newRow("baud 11") << QByteArray("[parameter]\nBaud=11\n") << "link.baud" << 6;
    QTest::newRow("baud negative") << QByteArray("[parameter]\nBaud=-1\n") << "link.baud" << 6;
    QTest::newRow("baud text") << QByteArray("[parameter]\nBaud=fast\n") << "link.baud" << 6;
    QTest::newRow("baud empty") << QByteArray("[parameter]\nBaud=\n") << "link.baud" << 6;
    // A number too large for an int falls back to the default rather than wrapping to some other
    // value.
    QTest::newRow("baud huge") << QByteArray("[parameter]\nBaud=99999999999999\n") << "link.baud" << 6;
    QTest::newRow("com16") << QByteArray("[parameter]\nComNum=15\n") << "link.comNum" << 15;
    QTest::newRow("com17") << QByteArray("[parameter]\nComNum=16\n") << "link.comNum" << 0;
    // At read time activeComNum takes the ComNum read, 5 here.
    QTest::newRow("active follows com") << QByteArray("[parameter]\nComNum=5\n") << "link.activeComNum" << 5;
    QTest::newRow("parity 5") << QByteArray("[parameter]\nParity=5\n") << "link.parity" << 2;
    QTest::newRow("data bits 0") << QByteArray("[parameter]\nDataBits=0\n") << "link.dataBits" << 0;
    QTest::newRow("data bits 4") << QByteArray("[parameter]\nDataBits=4\n") << "link.dataBits" << 3;
    QTest::newRow("stop bits 2") << QByteArray("[parameter]\nStopBits=2\n") << "link.stopBits" << 0;
    QTest::newRow("check mode 2") << QByteArray("[CHECK]\nMode=2\n") << "link.checkMode" << 2;
    QTest::newRow("check mode 3") << QByteArray("[CHECK]\nMode=3\n") << "link.checkMode" << 0;
    QTest::newRow("connect tcp") << QByteArray("[ConnectMode]\nMode=1\n") << "link.mode" << 1;
    QTest::newRow("connect 2") << QByteArray("[ConnectMode]\nMode=2\n") << "link.mode" << 0;
    // Section and key names match whatever their letter case.
    QTest::newRow("case ignored") << QByteArray("[PARAMETER]\nbaud=9\n") << "link.baud" << 9;
    // With a duplicated key the first occurrence is used, so 7 wins over 8.
    QTest::newRow("first key wins") << QByteArray("[parameter]\nBaud=7\nBaud=8\n") << "link.baud" << 7;
    QTest::newRow("relay tcp") << QByteArray("[TrancMode]\nMode=2\n") << "relay.mode" << 2;
    QTest::newRow("relay 3") << QByteArray("[TrancMode]\nMode=3\n") << "relay.mode" << 0;
    QTest::newRow("relay content") << QByteArray("[TrancCom]\nTrancMode=1\n") << "relay.autoCheck" << 1;
    QTest::newRow("relay baud 12") << QByteArray("[TrancCom]\nBaud=12\n") << "relay.baud" << 6;
    QTest::newRow("relay com 3") << QByteArray("[TrancCom]\nComNum=2\n") << "relay.comNum" << 2;
    // The same key name under [TrancCom] feeds only the relay, so the link baud keeps its default
    // of 6.
    QTest::newRow("relay keys not link keys") << QByteArray("[TrancCom]\nBaud=2\n") << "link.baud" << 6;
}

void TestSettings::valuesOutsideTheirRangeTakeTheDefault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, field);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    writeFile(path, content);
    LinkSettings s(path);
    s.read();
    // One table of field names lets every numeric row share this test body.
    const QMap<QString, int> values = {
        {"link.baud", s.link().baud},         {"link.comNum", s.link().comNum},
        {"link.activeComNum", s.link().activeComNum}, {"link.parity", s.link().parity},
        {"link.dataBits", s.link().dataBits}, {"link.stopBits", s.link().stopBits},
        {"link.checkMode", s.link().checkMode}, {"link.mode", s.link().mode},
        {"relay.mode", s.relay().mode},       {"relay.autoCheck", s.relay().autoCheck},
        {"relay.baud", s.relay().baud},       {"relay.comNum", s.relay().comNum},
    };
    // Guards against a misspelled field in a row: value() would return 0 for it, and a row that
    // expects 0 would then pass without testing anything.
    QVERIFY(values.contains(field));
    QCOMPARE(values.value(field), expected);
}

void TestSettings::textsWithControlCharactersTakeTheDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // No address, port or device has a control character; one in the file is not used
    // (a line break in it would not survive the next write either).
    QTest::newRow("relay address with an invalid byte and ETX")
        << QByteArray("\xEF\xBB\xBF[TrantTCP]\r\nIPADD=host\xFF\x03\r\n") << "relay.ipAddress" << "192.168.1.201";
    QTest::newRow("link address with a tab") << QByteArray("[TCP]\nIPADD=192.168.1.\t9\n") << "link.ipAddress"
                                             << "192.168.1.200";
    QTest::newRow("link address with a carriage return")
        << QByteArray("[TCP]\nIPADD=192.168\r.1.9\n") << "link.ipAddress" << "192.168.1.200";
    QTest::newRow("link port with BEL") << QByteArray("[TCP]\nPort=100\a01\n") << "link.port" << "10001";
    QTest::newRow("relay port with DEL") << QByteArray("[TrantTCP]\nPort=10\x7F" "002\n") << "relay.port" << "10002";
    // [Devices] key COM3 names a device path. With DEL in it, portName(3) falls back to the
    // platform name expected for port 3.
    QTest::newRow("device with DEL") << QByteArray("[Devices]\nCOM3=/dev/tty\x7FUSB0\n") << "device 3" << "/dev/ttyS2";
    // A host name made of letters, digits, a dash and dots is kept as is.
    QTest::newRow("a sound address stays") << QByteArray("[TCP]\nIPADD=pbx-1.hotel\n") << "link.ipAddress" << "pbx-1.hotel";
}

void TestSettings::textsWithControlCharactersTakeTheDefault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    writeFile(path, content);
    LinkSettings s(path);
    s.read();
    // A control character in a value is not a read failure; only that value takes its default.
    QVERIFY(!s.lastReadFailed());
    const QMap<QString, QString> values = {
        {"link.ipAddress", s.link().ipAddress}, {"link.port", s.link().port},
        {"relay.ipAddress", s.relay().ipAddress}, {"relay.port", s.relay().port},
        {"device 3", s.portName(3)},
    };
    QVERIFY(values.contains(field));
    QCOMPARE(values.value(field), expected);
}

void TestSettings::unreadableFileGivesDefaultsAndIsNotOverwritten()
{
    QTemporaryDir dir;
    // A folder where the file should be: present, but it cannot be read as a file.
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    // A folder created at the file's path exists but cannot be opened as a file.
    QVERIFY(QDir().mkpath(path));
    LinkSettings s(path);
    // Setting an address before reading shows that the failed read puts the defaults back rather
    // than leaving old values.
    s.link().ipAddress = QStringLiteral("1.2.3.4");
    s.read();
    QVERIFY(s.lastReadFailed());
    QCOMPARE(s.link(), LinkSettings::defaultLink());
    QCOMPARE(s.relay(), LinkSettings::defaultRelay());
    // After a failed read a write is refused, so the folder is neither replaced nor written into,
    // as the next check confirms.
    QVERIFY(!s.WriteSettings(LinkSettings::WriteKind::TcpLink));
    QVERIFY(QFileInfo(path).isDir());

    // The two text keys read together: a missing one takes its default, the other stays.
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    // Only Port exists under [TCP] and only IPADD under [TrantTCP], so each record gets one value
    // from the file and the default for the other.
    writeFile(other, "[TCP]\nPort=4001\n[TrantTCP]\nIPADD=10.1.1.1\n");
    LinkSettings t(other);
    t.read();
    QCOMPARE(t.link().ipAddress, QStringLiteral("192.168.1.200"));
    QCOMPARE(t.link().port, QStringLiteral("4001"));
    QCOMPARE(t.relay().ipAddress, QStringLiteral("10.1.1.1"));
    QCOMPARE(t.relay().port, QStringLiteral("10002"));
}

void TestSettings::eachWriteKindWritesItsKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("written");
    // The kind is an int cast to WriteKind: 0 serial link, 1 TCP link, 2 relay off, 3 relay
    // serial, 4 relay TCP. The serial link write also sets ConnectMode to 0 and writes CHECK, and
    // ComNum 4 comes from the record.
    QTest::newRow("0 serial link") << 0
                                   << QStringList{"CHECK/Mode=2",          "ConnectMode/Mode=0",
                                                  "parameter/AutoCheck=1", "parameter/Baud=10",
                                                  "parameter/ComNum=4",    "parameter/DataBits=1",
                                                  "parameter/Parity=3",    "parameter/StopBits=1"};
    // The TCP link write touches only CHECK, ConnectMode (set to 1) and the two [TCP] keys; the
    // serial [parameter] keys stay "x".
    QTest::newRow("1 tcp link") << 1
                                << QStringList{"CHECK/Mode=2", "ConnectMode/Mode=1", "TCP/IPADD=10.0.0.5",
                                               "TCP/Port=4001"};
    QTest::newRow("2 relay off") << 2 << QStringList{"TrancMode/Mode=0"};
    // The kind decides the mode written: the relay record holds mode 2, yet kind 3 writes
    // TrancMode Mode=1 together with the serial keys of [TrancCom].
    QTest::newRow("3 relay serial") << 3
                                    << QStringList{"TrancCom/Baud=3",     "TrancCom/ComNum=7",
                                                   "TrancCom/DataBits=2", "TrancCom/Parity=0",
                                                   "TrancCom/StopBits=1", "TrancCom/TrancMode=1",
                                                   "TrancMode/Mode=1"};
    // A TCP relay writes TrancCom's TrancMode key but none of the other serial keys of that
    // section.
    QTest::newRow("4 relay tcp") << 4
                                 << QStringList{"TrancCom/TrancMode=1", "TrancMode/Mode=2",
                                                "TrantTCP/IPADD=relay.local", "TrantTCP/Port=6000"};
}

void TestSettings::eachWriteKindWritesItsKeys()
{
    QFETCH(int, kind);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    // Starting from the all-"x" file makes writtenKeys list exactly the keys this kind writes.
    writeFile(path, allKeysX());
    LinkSettings s(path);
    s.link() = distinctiveLink();
    s.relay() = distinctiveRelay();
    QVERIFY(s.WriteSettings(LinkSettings::WriteKind(kind)));
    QCOMPARE(writtenKeys(readFile(path)), written);

    // What was written reads back.
    LinkSettings back(path);
    back.read();
    // Reading the file back checks that written values are in range and trimmed as stored.
    if (kind == 0) {
        QCOMPARE(back.link().baud, 10);
        QCOMPARE(back.link().mode, 0);
    } else if (kind == 1) {
        QCOMPARE(back.link().mode, 1);
        QCOMPARE(back.link().ipAddress, QStringLiteral("10.0.0.5"));
    } else {
        // The relay kinds map to the mode read back: kind 2 gives 0, 3 gives 1, 4 gives 2.
        QCOMPARE(back.relay().mode, kind - 2);
    }
}

void TestSettings::writeKeepsTheOperatorsLayout_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("after");

    // The write changes only values: CRLF ends, comments, blank lines, blanks around '=',
    // indentation, the lower-case [tcp] header and the unrelated Note key all stay. ConnectMode
    // and CHECK are updated in place.
    QTest::newRow("crlf, comments, spacing")
        << QByteArray("; Kelvan link settings\r\n[parameter]\r\nBaud=6\r\n\r\n# exchange address\r\n"
                      "[tcp]\r\nIPADD = 192.168.1.200\r\n  Port=10001\r\nNote=kept\r\n\r\n[ConnectMode]\r\nMode=0\r\n"
                      "[CHECK]\r\nMode=1\r\n")
        << 1
        << QByteArray("; Kelvan link settings\r\n[parameter]\r\nBaud=6\r\n\r\n# exchange address\r\n"
                      "[tcp]\r\nIPADD = 10.0.0.5\r\n  Port=4001\r\nNote=kept\r\n\r\n[ConnectMode]\r\nMode=1\r\n"
                      "[CHECK]\r\nMode=2\r\n");
    // A key missing from an existing section is inserted right after that section's last key,
    // before the trailing comment and blank line.
    QTest::newRow("missing key goes after the section's last key")
        << QByteArray("[TCP]\nIPADD=1.1.1.1\n; trailing comment\n\n[ConnectMode]\nMode=0\n[CHECK]\nMode=0\n")
        << 1
        << QByteArray("[TCP]\nIPADD=10.0.0.5\nPort=4001\n; trailing comment\n\n[ConnectMode]\nMode=1\n"
                      "[CHECK]\nMode=2\n");
    // Missing sections are appended at the end, each after a blank line. The last line, which had
    // no line end, gets one first.
    QTest::newRow("missing section appended, no final line end")
        << QByteArray("[TrancMode]\nMode=0\n[Other]\nX=1") << 4
        << QByteArray("[TrancMode]\nMode=2\n[Other]\nX=1\n\n[TrancCom]\nTrancMode=1\n\n[TrantTCP]\n"
                      "IPADD=relay.local\nPort=6000\n");
    // The byte order mark and the non-ASCII comment bytes must come back unchanged; only the Mode
    // value differs.
    QTest::newRow("other bytes stay byte for byte")
        << QByteArray("\xEF\xBB\xBF; \xCD\xA8\xD0\xC5\xC9\xE8\xD6\xC3\n[TrancMode]\nMode=1\n") << 2
        << QByteArray("\xEF\xBB\xBF; \xCD\xA8\xD0\xC5\xC9\xE8\xD6\xC3\n[TrancMode]\nMode=0\n");
    // With no file, the write creates one holding only the section for this kind, with LF line
    // ends.
    QTest::newRow("new file") << QByteArray() << 2 << QByteArray("[TrancMode]\nMode=0\n");
    // Kind -1 tells the test to put line breaks into the address and port and then write kind 1.
    // Each CR or LF becomes a blank ("1\r\n2" gives "1  2"), so a value cannot start a new line or
    // section.
    QTest::newRow("value cannot break a line") << QByteArray("[TCP]\nIPADD=a\nPort=1\n") << -1
                                               << QByteArray("[TCP]\nIPADD=bad host\nPort=1  2\n\n[ConnectMode]\n"
                                                             "Mode=1\n\n[CHECK]\nMode=2\n");
}

void TestSettings::writeKeepsTheOperatorsLayout()
{
    QFETCH(QByteArray, before);
    QFETCH(int, kind);
    QFETCH(QByteArray, after);
#ifdef Q_OS_WIN
    // An empty before covers only the "new file" row, which expects LF line ends.
    if (before.isEmpty())
        QSKIP("a new file gets CRLF line ends on Windows");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    if (!before.isEmpty())
        writeFile(path, before);
    LinkSettings s(path);
    s.link() = distinctiveLink();
    s.relay() = distinctiveRelay();
    // A negative kind is this table's marker for the line-break row; it is turned into a real kind
    // before the cast.
    if (kind < 0) {
        s.link().ipAddress = QStringLiteral("bad\nhost");
        s.link().port = QStringLiteral("1\r\n2");
        kind = 1;
    }
    QVERIFY(s.WriteSettings(LinkSettings::WriteKind(kind)));
    QCOMPARE(readFile(path), after);
}

void TestSettings::lineSettingsForThePort_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("bitsPerSecond");
    QTest::addColumn<QSerialPort::Parity>("portParity");
    QTest::addColumn<QSerialPort::DataBits>("portDataBits");
    QTest::addColumn<QSerialPort::StopBits>("portStopBits");

    // Index mapping checked here: baud 0 → 150, 3 → 1200, 6 → 9600, 9 → 57600, 10 → 115200; parity
    // 0 even, 1 mark, 2 none, 3 odd, 4 space; data bits 0..3 → 5..8; stop bits 0 → one, 1 → two.
    QTest::newRow("150 even 5 1") << 0 << 0 << 0 << 0 << 150 << QSerialPort::EvenParity << QSerialPort::Data5
                                  << QSerialPort::OneStop;
    QTest::newRow("1200 mark 6 2") << 3 << 1 << 1 << 1 << 1200 << QSerialPort::MarkParity << QSerialPort::Data6
                                   << QSerialPort::TwoStop;
    QTest::newRow("9600 none 8 1") << 6 << 2 << 3 << 0 << 9600 << QSerialPort::NoParity << QSerialPort::Data8
                                   << QSerialPort::OneStop;
    QTest::newRow("57600 odd 7 1") << 9 << 3 << 2 << 0 << 57600 << QSerialPort::OddParity << QSerialPort::Data7
                                   << QSerialPort::OneStop;
    QTest::newRow("115200 space 8 2") << 10 << 4 << 3 << 1 << 115200 << QSerialPort::SpaceParity
                                      << QSerialPort::Data8 << QSerialPort::TwoStop;
}

void TestSettings::lineSettingsForThePort()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(int, bitsPerSecond);
    QFETCH(QSerialPort::Parity, portParity);
    QFETCH(QSerialPort::DataBits, portDataBits);
    QFETCH(QSerialPort::StopBits, portStopBits);

    // A settings object with no file and no read is enough, since only the records feed the
    // conversions.
    LinkSettings s;
    // The same indexes go into both records, so the link and relay conversions must map them
    // alike.
    for (TComSockConfig *c : {&s.link(), &s.relay()}) {
        c->baud = baud;
        c->parity = parity;
        c->dataBits = dataBits;
        c->stopBits = stopBits;
    }
    // Both conversions are run on the same row so that a mismatch in either one fails it.
    for (const SerialPortSettings &p :
         {TransportFactory::linkSerialSettings(s), TransportFactory::relaySerialSettings(s)}) {
        QCOMPARE(p.baudRate, bitsPerSecond);
        QCOMPARE(p.parity, portParity);
        QCOMPARE(p.dataBits, portDataBits);
        QCOMPARE(p.stopBits, portStopBits);
    }
    // The link holds the exchange back with XON/XOFF behind a 40960-byte buffer; the
    // relay only sends.
    QCOMPARE(TransportFactory::linkSerialSettings(s).flowControl, QSerialPort::SoftwareControl);
    QCOMPARE(TransportFactory::linkSerialSettings(s).readBufferSize, qint64(40960));
    QCOMPARE(TransportFactory::relaySerialSettings(s).flowControl, QSerialPort::NoFlowControl);
}

void TestSettings::devicesNameThePorts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    // The [devices] header and the com4 key are lower case, COM5 is blank and COM17 is past the
    // last port. Link ComNum 2 (zero-based) means port 3, and relay ComNum 3 means port 4.
    writeFile(path, "[parameter]\nComNum=2\n[TrancCom]\nComNum=3\n"
                    "[devices]\nCOM3 = /dev/ttyUSB0\ncom4=/dev/ttyACM1\nCOM5=\nCOM17=/dev/x\n");
    LinkSettings s(path);
    s.read();
    QCOMPARE(s.portName(3), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(s.portName(4), QStringLiteral("/dev/ttyACM1"));
    QCOMPARE(s.portName(5), LinkSettings::defaultPortName(5)); // blank: the platform's name
    QCOMPARE(s.portName(1), LinkSettings::defaultPortName(1));
    // Only COM3 and COM4 are kept; the blank COM5 and the out-of-range COM17 are not stored.
    QCOMPARE(s.devices().size(), 2);
#ifdef Q_OS_WIN
    QCOMPARE(LinkSettings::defaultPortName(3), QStringLiteral("COM3"));
#else
    QCOMPARE(LinkSettings::defaultPortName(3), QStringLiteral("/dev/ttyS2"));
#endif

    // Port 3's device /dev/ttyUSB0 replaces the platform name for the link, and port 4's
    // /dev/ttyACM1 for the relay.
    QCOMPARE(TransportFactory::linkSerialSettings(s).portName, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(TransportFactory::relaySerialSettings(s).portName, QStringLiteral("/dev/ttyACM1"));
    const TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(s);
    QCOMPARE(c.comNumber, 3); // the status texts still name the port by its number

    // Reading the relay alone knows the devices too.
    LinkSettings relayOnly(path);
    // Reading only the relay record still loads the device names.
    relayOnly.ReadSettings(1);
    QCOMPARE(TransportFactory::relaySerialSettings(relayOnly).portName, QStringLiteral("/dev/ttyACM1"));

    // The port in use is the one read at start, not one chosen since without reconnecting.
    s.link().comNum = 0;
    // The link's port comes from activeComNum (2 from the read), so changing comNum to 0 leaves it
    // on /dev/ttyUSB0.
    QCOMPARE(TransportFactory::linkSerialSettings(s).portName, QStringLiteral("/dev/ttyUSB0"));
}

void TestSettings::savedTcpChoiceConnectsAtNextStart()
{
    QTcpServer exchange;
    // Listening without a port takes any free one; the saved port is read back from serverPort().
    QVERIFY(exchange.listen(QHostAddress::LocalHost));

    TestHome home;
    QVERIFY(home.openStores());
    // Slot 0 is allowed to save, as the rows of saveNeedsRight91 show.
    OperatorSession::instance().setCurrent(0);
    // Records the prompts the save shows, such as its confirmation, so they can be checked.
    ScriptedPrompter prompter;
    {
        LinkSettings s(home.paths().comInit());
        s.read();
        QCOMPARE(s.link().mode, 0);
        ComConfigValues v = ComConfigValuesFrom(s);
        v.serial = false;
        v.ipAddress = QStringLiteral(" 127.0.0.1 ");
        v.port = QString::number(exchange.serverPort());
        QCOMPARE(SaveComConfig(s, v).status, ComConfigSaveResult::Saved);
    }
    // The saved TCP choice is on disk as ConnectMode Mode=1.
    QVERIFY(readFile(home.paths().comInit()).contains("[ConnectMode]\nMode=1\n"));

    // The next start: a new settings object reads the file and the link connects.
    LinkSettings next(home.paths().comInit());
    next.read();
    QCOMPARE(next.link().mode, 1);
    TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(next);
    QCOMPARE(c.transport->kind(), Transport::Kind::Tcp);
    QCOMPARE(c.tcpAddress, QStringLiteral("127.0.0.1"));
    // The cast is valid because the kind was just checked to be Tcp.
    auto *tcp = static_cast<TcpTransport *>(c.transport.get());
    QCOMPARE(tcp->port(), exchange.serverPort());
    // The spy is created before open(), so an error raised while connecting is counted.
    QSignalSpy errors(tcp, &Transport::socketError);
    QVERIFY(tcp->open());
    QVERIFY(exchange.waitForNewConnection(5000));
    // QTRY_VERIFY spins the event loop until the socket reports connected or the wait times out.
    QTRY_VERIFY(tcp->isConnected());
    QCOMPARE(errors.count(), 0);
    home.closeStores();
}

// ---------------------------------------------------------------------------------------
// Saving the settings window.

void TestSettings::saveNeedsRight91_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("allowed");
    // Slot -1 means no operator, 0 and 1 hold right 91, and 2 does not.
    QTest::newRow("nobody") << -1 << false;
    QTest::newRow("super user") << 0 << true;
    QTest::newRow("administrator") << 1 << true;
    QTest::newRow("operator lacks 91") << 2 << false;
}

void TestSettings::saveNeedsRight91()
{
    QFETCH(int, slot);
    QFETCH(bool, allowed);
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(slot);
    ScriptedPrompter prompter;
    const QByteArray before = readFile(home.paths().comInit());

    LinkSettings s(home.paths().comInit());
    s.read();
    const TComSockConfig oldLink = s.link();
    ComConfigValues v = ComConfigValuesFrom(s);
    v.baud = 10;
    // reconnect is requested in every row so that the denied rows show the refusal also withholds
    // the reopen request.
    v.reconnect = true;
    const ComConfigSaveResult r = SaveComConfig(s, v);
    if (allowed) {
        QCOMPARE(r.status, ComConfigSaveResult::Saved);
        // Exactly one prompt, the confirmation, under the caption checked on the next line.
        QCOMPARE(prompter.texts(), QStringList{"保存完毕！"});
        QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
        QVERIFY(readFile(home.paths().comInit()) != before);
    } else {
        QCOMPARE(r.status, ComConfigSaveResult::NoRight);
        QCOMPARE(prompter.texts(), QStringList{"没有本功能的操作权限"});
        QVERIFY(!r.reopenLink);
        // A refused save leaves both the in-memory record and the file bytes as they were.
        QCOMPARE(s.link(), oldLink);
        QCOMPARE(readFile(home.paths().comInit()), before);
    }
    // The session is process-wide, so it is reset for the rows and tests that follow.
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

void TestSettings::saveSerialLink_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("without reconnection the link keeps its port") << false;
    QTest::newRow("with reconnection the link moves") << true;
}

void TestSettings::saveSerialLink()
{
    QFETCH(bool, reconnect);
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;
    LinkSettings s(home.paths().comInit());
    s.read();
    // The template's link starts on port index 0.
    QCOMPARE(s.link().activeComNum, 0);

    ComConfigValues v = ComConfigValuesFrom(s);
    v.serial = true;
    v.comNum = 3;
    v.baud = 10;
    v.parity = 0;
    v.dataBits = 2;
    v.stopBits = 1;
    v.checkMode = 1;
    v.reconnect = reconnect;
    const ComConfigSaveResult r = SaveComConfig(s, v);
    QCOMPARE(r.status, ComConfigSaveResult::Saved);
    // The reopen request follows the reconnect choice; a link-page save never asks to reopen the
    // relay.
    QCOMPARE(r.reopenLink, reconnect);
    QVERIFY(!r.reopenRelay);
    QCOMPARE(prompter.texts(), QStringList{"保存完毕！"});
    QCOMPARE(s.link().mode, 0);
    QCOMPARE(s.link().autoCheck, 1);
    QCOMPARE(s.link().checkMode, 1);
    QCOMPARE(s.link().comNum, 3);
    QCOMPARE(s.link().activeComNum, reconnect ? 3 : 0);
    // Without reconnection activeComNum stays 0, so comNumber is 1; with it activeComNum becomes 3
    // and comNumber 4.
    QCOMPARE(TransportFactory::makeLinkConnection(s).comNumber, reconnect ? 4 : 1);
    // Baud index 10 gives 115200 in both rows: the line settings come from the record at once,
    // while the port waits for reconnection.
    QCOMPARE(TransportFactory::linkSerialSettings(s).baudRate, 115200);

    LinkSettings next(home.paths().comInit());
    next.read();
    QCOMPARE(next.link().comNum, 3);
    // A fresh read sets activeComNum from the saved ComNum whatever the reconnect choice was.
    QCOMPARE(next.link().activeComNum, 3); // the next start uses the saved port
    QCOMPARE(next.link().baud, 10);
    QCOMPARE(next.link().parity, 0);
    QCOMPARE(next.link().dataBits, 2);
    QCOMPARE(next.link().stopBits, 1);
    QCOMPARE(next.link().checkMode, 1);
    QCOMPARE(next.link().autoCheck, 1);
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

void TestSettings::saveChecksTcpInput_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    // The host must be a valid IPv4 or IPv6 address or a host name with no blank, line break or
    // label starting with a dash. The port must be plain digits in 1..65535, so "+80" is refused.
    // Blanks around either are trimmed before checking.
    QTest::addColumn<QString>("message"); // empty: saved

    const QString badHost = LinkSettingsTexts::badHost();
    const QString badPort = LinkSettingsTexts::badPort();
    QTest::newRow("ipv4") << "192.168.1.9" << "10001" << QString();
    QTest::newRow("blanks trimmed") << "  10.0.0.1 " << " 80 " << QString();
    QTest::newRow("host name") << "pbx-1.hotel.local" << "65535" << QString();
    QTest::newRow("ipv6") << "::1" << "1" << QString();
    QTest::newRow("empty host") << "" << "10001" << badHost;
    QTest::newRow("octet too big") << "192.168.1.300" << "10001" << badHost;
    QTest::newRow("blank inside") << "192.168 .1.1" << "10001" << badHost;
    QTest::newRow("line break") << "a\n[TCP]" << "10001" << badHost;
    QTest::newRow("label dash") << "-pbx.local" << "10001" << badHost;
    QTest::newRow("port 0") << "10.0.0.1" << "0" << badPort;
    QTest::newRow("port 65536") << "10.0.0.1" << "65536" << badPort;
    QTest::newRow("port empty") << "10.0.0.1" << "" << badPort;
    QTest::newRow("port text") << "10.0.0.1" << "http" << badPort;
    QTest::newRow("port signed") << "10.0.0.1" << "+80" << badPort;
    QTest::newRow("port negative") << "10.0.0.1" << "-1" << badPort;
}

void TestSettings::saveChecksTcpInput()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(0);
    const QByteArray before = readFile(home.paths().comInit());

    // The same rules on both pages.
    for (const int page : {int(ComConfigValues::LinkPage), int(ComConfigValues::RelayPage)}) {
        // A fresh prompter and settings object for each page keep the texts and records of the two
        // passes apart.
        ScriptedPrompter prompter;
        LinkSettings s(home.paths().comInit());
        s.read();
        const TComSockConfig oldLink = s.link();
        const TComSockConfig oldRelay = s.relay();
        ComConfigValues v = ComConfigValuesFrom(s);
        v.page = page;
        v.serial = false;
        v.ipAddress = host;
        v.port = port;
        v.relayMode = 2;
        v.relayIpAddress = host;
        v.relayPort = port;
        const ComConfigSaveResult r = SaveComConfig(s, v);
        if (message.isEmpty()) {
            QCOMPARE(r.status, ComConfigSaveResult::Saved);
            QCOMPARE(prompter.lastText(), QStringLiteral("保存完毕！"));
            const TComSockConfig &c = page == ComConfigValues::LinkPage ? s.link() : s.relay();
            QCOMPARE(c.ipAddress, host.trimmed());
            QCOMPARE(c.port, port.trimmed());
            // tcpPort turns the stored text into the same 16-bit number, "65535" giving 65535.
            QCOMPARE(LinkSettings::tcpPort(c.port), quint16(port.trimmed().toInt()));
            QVERIFY(QFile::remove(home.paths().comInit()));
            // The original bytes go back so the second page starts from the same file.
            writeFile(home.paths().comInit(), before);
        } else {
            QCOMPARE(r.status, ComConfigSaveResult::BadInput);
            QCOMPARE(prompter.texts(), QStringList{message});
            QCOMPARE(s.link(), oldLink);
            QCOMPARE(s.relay(), oldRelay);
            // Bad input stops the save before anything is written.
            QCOMPARE(readFile(home.paths().comInit()), before);
        }
    }
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

void TestSettings::saveRelayPage_data()
{
    QTest::addColumn<int>("relayMode");
    QTest::addColumn<QStringList>("written");
    // Same key sets as write kinds 2, 3 and 4: the relay page saves with the matching relay write.
    QTest::newRow("off") << 0 << QStringList{"TrancMode/Mode=0"};
    QTest::newRow("serial") << 1
                            << QStringList{"TrancCom/Baud=3",     "TrancCom/ComNum=7",    "TrancCom/DataBits=2",
                                           "TrancCom/Parity=0",   "TrancCom/StopBits=1",  "TrancCom/TrancMode=1",
                                           "TrancMode/Mode=1"};
    QTest::newRow("tcp") << 2
                         << QStringList{"TrancCom/TrancMode=1", "TrancMode/Mode=2", "TrantTCP/IPADD=10.9.9.9",
                                        "TrantTCP/Port=7000"};
}

void TestSettings::saveRelayPage()
{
    QFETCH(int, relayMode);
    QFETCH(QStringList, written);
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;
    // All "x" keys make writtenKeys show only what this save wrote. Reading them gives defaults,
    // so the window values start from the defaults.
    writeFile(home.paths().comInit(), allKeysX());
    LinkSettings s(home.paths().comInit());
    s.read();

    ComConfigValues v = ComConfigValuesFrom(s);
    v.page = ComConfigValues::RelayPage;
    v.relayMode = relayMode;
    v.relayContent = 1;
    v.relayComNum = 7;
    v.relayBaud = 3;
    v.relayParity = 0;
    v.relayDataBits = 2;
    v.relayStopBits = 1;
    v.relayIpAddress = QStringLiteral("10.9.9.9");
    v.relayPort = QStringLiteral("7000");
    // Only the link page acts on reconnect, so the relay save still asks to reopen the relay and
    // never the link.
    v.reconnect = true; // belongs to the other page
    const ComConfigSaveResult r = SaveComConfig(s, v);
    QCOMPARE(r.status, ComConfigSaveResult::Saved);
    QVERIFY(r.reopenRelay);
    QVERIFY(!r.reopenLink);
    QCOMPARE(prompter.texts(), QStringList{"保存完毕！"});
    // None of the link keys appear, so a relay-page save leaves [parameter], [CHECK],
    // [ConnectMode] and [TCP] untouched.
    QCOMPARE(writtenKeys(readFile(home.paths().comInit())), written);
    QCOMPARE(s.relay().mode, relayMode);
    // A relay transport exists only when the saved mode is not 0.
    QCOMPARE(bool(TransportFactory::makeRelayTransport(s)), relayMode != 0);
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

void TestSettings::saveThatCannotWriteChangesNothing()
{
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;
    // A file in a folder that does not exist cannot be written.
    LinkSettings s(home.path() + QStringLiteral("/missing/ComInit.INI"));
    s.read();
    ComConfigValues v = ComConfigValuesFrom(s);
    v.comNum = 5;
    v.reconnect = true;
    const ComConfigSaveResult r = SaveComConfig(s, v);
    QCOMPARE(r.status, ComConfigSaveResult::WriteFailed);
    QVERIFY(!r.reopenLink);
    // The asked-for ComNum 5 does not reach the record when the write fails.
    QCOMPARE(s.link(), LinkSettings::defaultLink());
    // The only prompt is the failure message, whose text begins with writeFailed(); no
    // confirmation follows.
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.lastText().startsWith(LinkSettingsTexts::writeFailed()));
    QVERIFY(!prompter.texts().contains(QStringLiteral("保存完毕！")));
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

// A core application without a GUI is enough here: the TCP test needs only an event loop.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_transport_settings.moc"
