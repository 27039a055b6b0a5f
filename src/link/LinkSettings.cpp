/*
 * Reads and writes the link and relay settings of an INI file into TComSockConfig records. IniText
 * keeps every line with its own line end and any BOM, so a write changes only the keys it sets.
 * readLink and readRelay fill a record from tables of range-checked integer keys plus two text
 * keys, and they also read the device paths. WriteSettings rereads the file, sets the keys of one
 * WriteKind and replaces the file only when its bytes changed. SaveComConfig turns dialog values
 * into the records, writes them, and puts the old records back when the write fails.
 */
#include "link/LinkSettings.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QSaveFile>

#include <array>
#include <optional>

namespace {

// ---------------------------------------------------------------------------------------
// The text of an INI file, edited line by line so that everything not written stays
// byte for byte as it was.
class IniText
{
public:
    // The text is split at LF. A CR just before the LF is stored as part of the line end, so
    // bytes() gives back the input unchanged. For example, "a=1\r\nb=2" gives {"a=1","\r\n"} and
    // {"b=2",""}.
    explicit IniText(QByteArray bytes)
    {
        static const QByteArray bom("\xEF\xBB\xBF");
        if (bytes.startsWith(bom)) {
            m_bom = bom;
            // The BOM is kept apart so that key and section matching never sees it, and bytes()
            // puts it back in front.
            bytes.remove(0, bom.size());
        }
        qsizetype start = 0;
        while (start < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', start);
            if (nl < 0) {
                m_lines.append({bytes.mid(start), QByteArray()});
                break;
            }
            QByteArray text = bytes.mid(start, nl - start);
            QByteArray end("\n");
            if (text.endsWith('\r')) {
                text.chop(1);
                end = QByteArrayLiteral("\r\n");
            }
            // New lines take the ending of the file's first line, so a CRLF file stays CRLF.
            if (m_eol.isEmpty())
                m_eol = end;
            m_lines.append({text, end});
            start = nl + 1;
        }
        // A file with no line end at all (empty, or a single line) gets the platform's usual
        // ending.
        if (m_eol.isEmpty()) {
#ifdef Q_OS_WIN
            m_eol = QByteArrayLiteral("\r\n");
#else
            m_eol = QByteArrayLiteral("\n");
#endif
        }
    }

    QByteArray bytes() const
    {
        QByteArray out = m_bom;
        for (const Line &line : m_lines)
            out += line.text + line.end;
        return out;
    }

    // The trimmed value of the first such key in the first such section; nullopt when
    // either is missing. A value in double quotes loses them.
    std::optional<QString> value(QByteArrayView section, QByteArrayView key) const
    {
        // findKey only returns lines that hold '=', so the index taken from indexOf below is never
        // -1.
        const qsizetype at = findKey(section, key);
        if (at < 0)
            return std::nullopt;
        const QByteArray &text = m_lines.at(at).text;
        QByteArray v = text.mid(text.indexOf('=') + 1).trimmed();
        // Quotes are removed only when they enclose the whole value; a lone '"' stays.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return QString::fromUtf8(v);
    }

    void setValue(QByteArrayView section, QByteArrayView key, QByteArray value)
    {
        // A line break in a value would break the file apart.
        value.replace('\r', ' ').replace('\n', ' ');
        const qsizetype at = findKey(section, key);
        if (at >= 0) {
            QByteArray &text = m_lines[at].text;
            const qsizetype eq = text.indexOf('=');
            // The key, the '=' and the blanks after it keep their spelling. Everything after them
            // is replaced, including any comment written on that line.
            qsizetype valueStart = eq + 1;
            while (valueStart < text.size() && (text.at(valueStart) == ' ' || text.at(valueStart) == '\t'))
                ++valueStart;
            text = text.left(valueStart) + value;
            return;
        }
        const QByteArray newLine = key.toByteArray() + '=' + value;
        const qsizetype header = findSection(section);
        if (header >= 0) {
            // After the section's last key (or its header when it has none).
            qsizetype after = header;
            // The new key goes after the last key line before the next section, so blank lines and
            // comments that follow the section's keys stay below it.
            for (qsizetype i = header + 1; i < m_lines.size() && !isSection(m_lines.at(i).text); ++i) {
                if (isKeyLine(m_lines.at(i).text))
                    after = i;
            }
            insertAfter(after, newLine);
            return;
        }
        if (!m_lines.isEmpty()) {
            // A last line without a line end gets one first, so the header does not join it.
            if (m_lines.last().end.isEmpty())
                m_lines.last().end = m_eol;
            // One blank line separates the new section from the text above, unless that text
            // already ends in a blank line.
            if (!m_lines.last().text.trimmed().isEmpty())
                m_lines.append({QByteArray(), m_eol});
        }
        m_lines.append({'[' + section.toByteArray() + ']', m_eol});
        m_lines.append({newLine, m_eol});
    }

private:
    struct Line
    {
        QByteArray text; // without its line end
        QByteArray end;  // "\n", "\r\n" or nothing for a last line without one
    };

    static bool isComment(const QByteArray &trimmed)
    {
        return trimmed.startsWith(';') || trimmed.startsWith('#');
    }

    // A section line starts with '[' once trimmed and holds a ']'; text after the ']' is ignored.
    // "[a" is not a section.
    static bool isSection(const QByteArray &text, QByteArray *name = nullptr)
    {
        const QByteArray t = text.trimmed();
        if (!t.startsWith('['))
            return false;
        const qsizetype close = t.indexOf(']');
        if (close < 0)
            return false;
        if (name)
            *name = t.mid(1, close - 1).trimmed();
        return true;
    }

    static bool isKeyLine(const QByteArray &text, QByteArray *key = nullptr)
    {
        const QByteArray t = text.trimmed();
        if (t.isEmpty() || isComment(t) || isSection(t))
            return false;
        // The '=' is searched in the untrimmed text. Its position must be above 0, and the key
        // must still be non-empty once trimmed, so "  =x" is not a key line.
        const qsizetype eq = text.indexOf('=');
        if (eq <= 0)
            return false;
        const QByteArray k = text.left(eq).trimmed();
        if (k.isEmpty())
            return false;
        if (key)
            *key = k;
        return true;
    }

    // Names are compared without case. Only the first section of that name is found, so keys in a
    // repeated section are neither read nor written.
    qsizetype findSection(QByteArrayView section) const
    {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            QByteArray name;
            if (isSection(m_lines.at(i).text, &name) && name.compare(section, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    qsizetype findKey(QByteArrayView section, QByteArrayView key) const
    {
        const qsizetype header = findSection(section);
        if (header < 0)
            return -1;
        for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
            const QByteArray &text = m_lines.at(i).text;
            if (isSection(text))
                break;
            QByteArray k;
            if (isKeyLine(text, &k) && k.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    void insertAfter(qsizetype index, const QByteArray &text)
    {
        // The line being followed may be the file's last one without an ending; it gets one so the
        // inserted line stays separate.
        if (m_lines[index].end.isEmpty())
            m_lines[index].end = m_eol;
        m_lines.insert(index + 1, {text, m_eol});
    }

    QByteArray m_bom;
    QByteArray m_eol;
    QList<Line> m_lines;
};

// ---------------------------------------------------------------------------------------
// The keys of ComInit.ini.

constexpr std::array<int, 11> kBaudRates = {150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

const QString kDefaultLinkAddress = QStringLiteral("192.168.1.200");
const QString kDefaultRelayAddress = QStringLiteral("192.168.1.201");
const QString kDefaultLinkPort = QStringLiteral("10001");
const QString kDefaultRelayPort = QStringLiteral("10002");

// One integer key: where it lives, which field it fills and the values the field can take
// (they index lists and tables). Anything else takes the default.
struct IntKey
{
    const char *section;
    const char *key;
    // Pointer to the member that readLink and readRelay fill through c.*k.field.
    int TComSockConfig::*field;
    int defaultValue;
    int maxValue;
};

// Integer keys of the link record. Each default is a valid value, and the Baud default 6 is 9600
// in kBaudRates.
const IntKey kLinkIntKeys[] = {
    {"parameter", "AutoCheck", &TComSockConfig::autoCheck, 0, 1},
    {"parameter", "ComNum", &TComSockConfig::comNum, 0, LinkSettings::kPortCount - 1},
    {"parameter", "Baud", &TComSockConfig::baud, 6, int(kBaudRates.size()) - 1},
    {"parameter", "Parity", &TComSockConfig::parity, 2, 4},
    {"parameter", "DataBits", &TComSockConfig::dataBits, 3, 3},
    {"parameter", "StopBits", &TComSockConfig::stopBits, 0, 1},
    {"CHECK", "Mode", &TComSockConfig::checkMode, 0, 2},
    {"ConnectMode", "Mode", &TComSockConfig::mode, 0, 1},
};

// The relay record's autoCheck is filled from the TrancMode key of [TrancCom], while its mode
// comes from [TrancMode].
const IntKey kRelayIntKeys[] = {
    {"TrancMode", "Mode", &TComSockConfig::mode, 0, 2},
    {"TrancCom", "TrancMode", &TComSockConfig::autoCheck, 0, 1},
    {"TrancCom", "ComNum", &TComSockConfig::comNum, 0, LinkSettings::kPortCount - 1},
    {"TrancCom", "Baud", &TComSockConfig::baud, 6, int(kBaudRates.size()) - 1},
    {"TrancCom", "Parity", &TComSockConfig::parity, 2, 4},
    {"TrancCom", "DataBits", &TComSockConfig::dataBits, 3, 3},
    {"TrancCom", "StopBits", &TComSockConfig::stopBits, 0, 1},
};

const char kDevicesSection[] = "Devices";

// An empty text is not all digits, so callers reject it with the rest.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int readInt(const IniText &ini, const IntKey &k)
{
    const std::optional<QString> text = ini.value(k.section, k.key);
    if (!text)
        return k.defaultValue;
    QString t = *text;
    // Signs are rejected here because toInt would accept them.
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        return k.defaultValue; // no field takes a signed value
    // At most nine digits keeps toInt from overflowing; 999999999 fits an int. For example, "12"
    // for Baud is a valid number but above the maximum 10, so it gives 6.
    if (!allDigits(t) || t.size() > 9)
        return k.defaultValue;
    const int v = t.toInt();
    return (v >= 0 && v <= k.maxValue) ? v : k.defaultValue;
}

// The device paths of [Devices]: COM1 ... COM16, blank or unprintable ones left out.
QMap<int, QString> readDevices(const IniText &ini)
{
    QMap<int, QString> devices;
    // Keys are COM1 to COM<kPortCount>, and each valid path is stored under its port number.
    for (int n = 1; n <= LinkSettings::kPortCount; ++n) {
        const QString device =
            ini.value(kDevicesSection, QStringLiteral("COM%1").arg(n).toLatin1()).value_or(QString()).trimmed();
        bool clean = !device.isEmpty();
        for (const QChar ch : device)
            clean = clean && ch.unicode() >= 0x20 && ch.unicode() != 0x7F;
        if (clean)
            devices.insert(n, device);
    }
    return devices;
}

// A text key (an address, a port): its value, or the default when the key is missing or
// the value holds a control character (no address or port has one, and a line break in
// it would not survive the next write).
QString readText(const IniText &ini, const char *section, const char *key, const QString &defaultValue)
{
    const std::optional<QString> text = ini.value(section, key);
    if (!text)
        return defaultValue;
    for (const QChar ch : *text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return defaultValue;
    }
    return *text;
}

// Reads the whole file. A missing file reads as empty; nullopt when it exists and cannot
// be read.
std::optional<QByteArray> readFileBytes(const QString &path)
{
    // An empty path or a missing file gives empty bytes: every key takes its default, and a later
    // write creates the file.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QByteArray();
    QFile f(path);
    // A path that exists but is a directory or cannot be opened gives nullopt, which callers treat
    // as a failure.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

int clampTo(int value, int maxValue, int defaultValue)
{
    return (value >= 0 && value <= maxValue) ? value : defaultValue;
}

} // namespace

// ---------------------------------------------------------------------------------------

LinkSettings::LinkSettings(const QString &filePath)
    : m_filePath(filePath)
{
}

// Only the address and port are set here; the other fields keep what TComSockConfig gives them.
TComSockConfig LinkSettings::defaultLink()
{
    TComSockConfig c;
    c.ipAddress = kDefaultLinkAddress;
    c.port = kDefaultLinkPort;
    return c;
}

TComSockConfig LinkSettings::defaultRelay()
{
    TComSockConfig c;
    c.ipAddress = kDefaultRelayAddress;
    c.port = kDefaultRelayPort;
    return c;
}

int LinkSettings::baudRate(int index)
{
    // An index out of range gives 9600, the same rate as the default index 6.
    if (index < 0 || index >= int(kBaudRates.size()))
        return 9600;
    return kBaudRates[size_t(index)];
}

int LinkSettings::baudRateCount()
{
    return int(kBaudRates.size());
}

quint16 LinkSettings::tcpPort(const QString &text)
{
    const QString t = text.trimmed();
    // Up to five digits after trimming; "0" and "70000" both give 0, which callers take as
    // invalid.
    if (!allDigits(t) || t.size() > 5)
        return 0;
    const int v = t.toInt();
    return (v >= 1 && v <= 65535) ? quint16(v) : 0;
}

QString LinkSettings::defaultPortName(int portNumber)
{
    // Numbers below 1 count as 1. Off Windows the device is numbered from 0, so port 1 is
    // "/dev/ttyS0".
    if (portNumber < 1)
        portNumber = 1;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

QString LinkSettings::portName(int portNumber) const
{
    // A port without a path in [Devices] gets the platform's default name.
    const QString device = m_devices.value(portNumber);
    return device.isEmpty() ? defaultPortName(portNumber) : device;
}

namespace {

// The settings file as it is now; an unreadable file reads as empty (every key takes its
// default) and is reported through failed.
IniText currentFile(const QString &path, bool *failed)
{
    // An unreadable file is parsed as empty, so each key takes its default while failed records
    // the error.
    const std::optional<QByteArray> bytes = readFileBytes(path);
    *failed = !bytes.has_value();
    return IniText(bytes.value_or(QByteArray()));
}

} // namespace

void LinkSettings::readLink()
{
    const IniText ini = currentFile(m_filePath, &m_readFailed);

    TComSockConfig c = defaultLink();
    for (const IntKey &k : kLinkIntKeys)
        c.*k.field = readInt(ini, k);
    // The port in use starts as the configured one; SaveComConfig updates it only when a reconnect
    // is asked for.
    c.activeComNum = c.comNum;
    // The two text keys are read together: when the file cannot be read both keep their
    // defaults; a key that is missing takes its own default.
    c.ipAddress = readText(ini, "TCP", "IPADD", kDefaultLinkAddress);
    c.port = readText(ini, "TCP", "Port", kDefaultLinkPort);
    m_link = c;

    // The device paths are read again on each read, from the same file.
    m_devices = readDevices(ini);
}

void LinkSettings::readRelay()
{
    // This overwrites m_readFailed and m_devices, whichever read ran before.
    const IniText ini = currentFile(m_filePath, &m_readFailed);

    TComSockConfig c = defaultRelay();
    for (const IntKey &k : kRelayIntKeys)
        c.*k.field = readInt(ini, k);
    c.ipAddress = readText(ini, "TrantTCP", "IPADD", kDefaultRelayAddress);
    c.port = readText(ini, "TrantTCP", "Port", kDefaultRelayPort);
    m_relay = c;
    m_devices = readDevices(ini);
}

void LinkSettings::ReadSettings(int which)
{
    // Any value other than 0 reads the relay.
    if (which == 0)
        readLink();
    else
        readRelay();
}

void LinkSettings::read()
{
    readLink();
    // Kept aside because readRelay overwrites m_readFailed, so a failure on either read stays
    // reported.
    const bool linkFailed = m_readFailed;
    readRelay();
    m_readFailed = m_readFailed || linkFailed;
}

bool LinkSettings::WriteSettings(WriteKind kind)
{
    if (m_filePath.isEmpty())
        return false;
    // Start from the file as it is now, so that whatever else it holds stays. A file that
    // exists but cannot be read is not overwritten.
    const std::optional<QByteArray> bytes = readFileBytes(m_filePath);
    // A file that exists but cannot be read makes the write fail without touching it; a missing
    // file starts from empty text.
    if (!bytes)
        return false;
    IniText ini(*bytes);
    // Numbers are written in decimal, and text values trimmed and in UTF-8, as value() reads them
    // back.
    const auto num = [](int v) { return QByteArray::number(v); };
    const auto text = [](const QString &v) { return v.trimmed().toUtf8(); };

    // Each kind writes only its own keys, and the mode values match the ranges the reading tables
    // accept: ConnectMode 0 or 1, TrancMode 0 to 2.
    switch (kind) {
    case WriteKind::SerialLink:
        ini.setValue("parameter", "AutoCheck", num(m_link.autoCheck));
        ini.setValue("parameter", "ComNum", num(m_link.comNum));
        ini.setValue("parameter", "Baud", num(m_link.baud));
        ini.setValue("parameter", "Parity", num(m_link.parity));
        ini.setValue("parameter", "DataBits", num(m_link.dataBits));
        ini.setValue("parameter", "StopBits", num(m_link.stopBits));
        ini.setValue("ConnectMode", "Mode", "0");
        ini.setValue("CHECK", "Mode", num(m_link.checkMode));
        break;
    case WriteKind::TcpLink:
        ini.setValue("TCP", "IPADD", text(m_link.ipAddress));
        ini.setValue("TCP", "Port", text(m_link.port));
        ini.setValue("ConnectMode", "Mode", "1");
        ini.setValue("CHECK", "Mode", num(m_link.checkMode));
        break;
    // Only the mode is written; the stored relay port and address keys stay as they were.
    case WriteKind::RelayOff:
        ini.setValue("TrancMode", "Mode", "0");
        break;
    case WriteKind::RelaySerial:
        ini.setValue("TrancCom", "TrancMode", num(m_relay.autoCheck));
        ini.setValue("TrancCom", "ComNum", num(m_relay.comNum));
        ini.setValue("TrancCom", "Baud", num(m_relay.baud));
        ini.setValue("TrancCom", "Parity", num(m_relay.parity));
        ini.setValue("TrancCom", "DataBits", num(m_relay.dataBits));
        ini.setValue("TrancCom", "StopBits", num(m_relay.stopBits));
        ini.setValue("TrancMode", "Mode", "1");
        break;
    case WriteKind::RelayTcp:
        ini.setValue("TrancCom", "TrancMode", num(m_relay.autoCheck));
        ini.setValue("TrantTCP", "IPADD", text(m_relay.ipAddress));
        ini.setValue("TrantTCP", "Port", text(m_relay.port));
        ini.setValue("TrancMode", "Mode", "2");
        break;
    }

    const QByteArray out = ini.bytes();
    // When nothing changed and the file exists, the disk is left alone. A missing file is still
    // created even when the text is equal.
    if (out == *bytes && QFileInfo::exists(m_filePath))
        return true;
    // Written beside and renamed over the old file, so that a failure half way never
    // leaves a cut file; where the folder does not allow that the file is written in place.
    QSaveFile f(m_filePath);
    // With the fallback, a folder that forbids the temporary file still gets the file written in
    // place.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(out) != out.size()) {
        // A short write is discarded, so the old file stays.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// ---------------------------------------------------------------------------------------

bool IsValidHost(const QString &text)
{
    const QString t = text.trimmed();
    // 253 is the longest host name text accepted.
    if (t.isEmpty() || t.size() > 253)
        return false;
    // Any address QHostAddress parses, IPv4 or IPv6, is accepted as it is.
    if (!QHostAddress(t).isNull())
        return true;
    // A host name: labels of letters, digits and "-", not beginning or ending with "-".
    // Text of digits and dots alone is meant as an IPv4 address, and that failed above.
    bool onlyDigits = true;
    const QStringList labels = t.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        // A trailing dot or two dots in a row make an empty label and fail. Labels may hold at
        // most 63 characters.
        if (label.isEmpty() || label.size() > 63)
            return false;
        if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || c == QLatin1Char('-');
            if (!ok)
                return false;
        }
        onlyDigits = onlyDigits && allDigits(label);
    }
    return !onlyDigits;
}

ComConfigValues ComConfigValuesFrom(const LinkSettings &settings)
{
    const TComSockConfig &l = settings.link();
    const TComSockConfig &r = settings.relay();
    ComConfigValues v;
    // The values always start on the link page.
    v.page = ComConfigValues::LinkPage;
    // The dialog sees only serial or not: any link mode other than 0 shows as TCP.
    v.serial = l.mode == 0;
    v.comNum = l.comNum;
    v.baud = l.baud;
    v.parity = l.parity;
    v.dataBits = l.dataBits;
    v.stopBits = l.stopBits;
    v.ipAddress = l.ipAddress;
    v.port = l.port;
    v.checkMode = l.checkMode;
    v.relayMode = r.mode;
    // The relay content choice is the relay record's autoCheck.
    v.relayContent = r.autoCheck;
    v.relayComNum = r.comNum;
    v.relayBaud = r.baud;
    v.relayParity = r.parity;
    v.relayDataBits = r.dataBits;
    v.relayStopBits = r.stopBits;
    v.relayIpAddress = r.ipAddress;
    v.relayPort = r.port;
    return v;
}

namespace {

// Host and port typed for a TCP connection; shows what is wrong and returns false.
bool checkTcpInput(const QString &host, const QString &port)
{
    // Host is checked before port, so only the first problem is shown.
    if (!IsValidHost(host)) {
        ShowMessage(LinkSettingsTexts::badHost(), AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    if (LinkSettings::tcpPort(port) == 0) {
        ShowMessage(LinkSettingsTexts::badPort(), AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    return true;
}

// The serial values of one page into a record; list positions outside their lists take
// the defaults.
void takeSerial(TComSockConfig &c, int comNum, int baud, int parity, int dataBits, int stopBits)
{
    // The defaults here match those of the integer key tables, so a value out of range saves what
    // reading would have given.
    c.comNum = clampTo(comNum, LinkSettings::kPortCount - 1, 0);
    c.baud = clampTo(baud, LinkSettings::baudRateCount() - 1, 6);
    c.parity = clampTo(parity, 4, 2);
    c.dataBits = clampTo(dataBits, 3, 3);
    c.stopBits = clampTo(stopBits, 1, 0);
}

} // namespace

ComConfigSaveResult SaveComConfig(LinkSettings &settings, const ComConfigValues &values)
{
    ComConfigSaveResult result;
    // Without the right, nothing is changed or written.
    if (!HasRight(91)) {
        ShowNoRight();
        result.status = ComConfigSaveResult::NoRight;
        return result;
    }

    // Copies taken before any change, for restoring when the write fails.
    const TComSockConfig oldLink = settings.link();
    const TComSockConfig oldRelay = settings.relay();
    // Each branch below sets kind or returns first.
    LinkSettings::WriteKind kind;

    if (values.page == ComConfigValues::LinkPage) {
        TComSockConfig &l = settings.link();
        if (values.serial) {
            l.mode = 0;
            takeSerial(l, values.comNum, values.baud, values.parity, values.dataBits, values.stopBits);
            kind = LinkSettings::WriteKind::SerialLink;
        } else {
            // Invalid input returns before the record is touched.
            if (!checkTcpInput(values.ipAddress, values.port)) {
                result.status = ComConfigSaveResult::BadInput;
                return result;
            }
            l.mode = 1;
            l.ipAddress = values.ipAddress.trimmed();
            l.port = values.port.trimmed();
            kind = LinkSettings::WriteKind::TcpLink;
        }
        l.checkMode = clampTo(values.checkMode, 2, 0);
        // Set for both link modes, though only the SerialLink write puts AutoCheck in the file.
        l.autoCheck = 1;
    } else {
        TComSockConfig &r = settings.relay();
        switch (values.relayMode) {
        case 1:
            r.mode = 1;
            r.autoCheck = clampTo(values.relayContent, 1, 0);
            takeSerial(r, values.relayComNum, values.relayBaud, values.relayParity, values.relayDataBits,
                       values.relayStopBits);
            kind = LinkSettings::WriteKind::RelaySerial;
            break;
        case 2:
            if (!checkTcpInput(values.relayIpAddress, values.relayPort)) {
                result.status = ComConfigSaveResult::BadInput;
                return result;
            }
            r.mode = 2;
            r.autoCheck = clampTo(values.relayContent, 1, 0);
            r.ipAddress = values.relayIpAddress.trimmed();
            r.port = values.relayPort.trimmed();
            kind = LinkSettings::WriteKind::RelayTcp;
            break;
        // Any relay mode other than 1 or 2 switches the relay off.
        default:
            r.mode = 0;
            kind = LinkSettings::WriteKind::RelayOff;
            break;
        }
    }

    // Link and relay are both restored, since only one of them was changed but both were copied.
    if (!settings.WriteSettings(kind)) {
        // Nothing is half saved: the records go back to what the file still says.
        settings.link() = oldLink;
        settings.relay() = oldRelay;
        ShowMessage(LinkSettingsTexts::writeFailed() + settings.filePath(), AppInfo::title(),
                    Prompter::Icon::Critical);
        result.status = ComConfigSaveResult::WriteFailed;
        return result;
    }

    ShowText(LinkSettingsTexts::saved());
    result.status = ComConfigSaveResult::Saved;
    // The link is reopened only when the caller asks, and the port in use follows the saved one. A
    // saved relay is always reopened.
    if (values.page == ComConfigValues::LinkPage) {
        if (values.reconnect) {
            settings.link().activeComNum = settings.link().comNum;
            result.reopenLink = true;
        }
    } else {
        result.reopenRelay = true;
    }
    return result;
}
