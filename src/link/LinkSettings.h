#pragma once

#include <QMap>
#include <QString>

// The settings of the link to the exchange and of the relay output, as kept in ComInit.ini.

// One settings record. The program holds two: the link and the relay.
struct TComSockConfig
{
    // Link: 0 serial, 1 TCP. Relay: 0 off, 1 serial, 2 TCP.
    int mode = 0;
    // Link only: parameter check on connection (0 "从不校验", 1 "启动时联机校验一次",
    // 2 "每次联机时自动校验"); kept and shown, nothing else depends on it.
    int checkMode = 0;
    // Link: set to 1 by every save, kept. Relay: the content choice (0 "转发原始话单",
    // 1 "转发已计算话单"), kept and shown; the relay always sends raw records.
    int autoCheck = 0;
    int comNum = 0;       // serial port chosen: 0 = COM1 ... 15 = COM16
    int activeComNum = 0; // link only: the serial port in use
    int baud = 6;         // index into the baud-rate table (6 = 9600)
    int parity = 2;       // 0 even, 1 mark, 2 none, 3 odd, 4 space
    int dataBits = 3;     // data bits = index + 5
    int stopBits = 0;     // stop bits = index + 1
    QString ipAddress;    // IPADD
    QString port;         // Port, as text

    bool operator==(const TComSockConfig &) const = default;
};

// Reads and writes ComInit.ini.
//
// The file is edited in place: a write changes only the values of the keys it writes and
// adds the keys or sections that are missing; comments, blank lines, the order of
// everything, letter case and line ends stay as the operator left them. Sections and keys
// are found without regard to letter case.
//
// Besides the program's own keys the file may hold a section [Devices] with keys COM1 ...
// COM16 naming the device of that port number (for example COM3=/dev/ttyUSB0); a port
// number without such a key is COMn on Windows and /dev/ttyS(n-1) elsewhere.
class LinkSettings
{
public:
    // The five groups of keys WriteSettings writes.
    enum class WriteKind : int {
        SerialLink = 0, // parameter/*, ConnectMode/Mode = 0, CHECK/Mode
        TcpLink = 1,    // TCP/IPADD, TCP/Port, ConnectMode/Mode = 1, CHECK/Mode
        RelayOff = 2,   // TrancMode/Mode = 0
        RelaySerial = 3, // TrancCom/*, TrancMode/Mode = 1
        RelayTcp = 4,   // TrancCom/TrancMode, TrantTCP/IPADD, TrantTCP/Port, TrancMode/Mode = 2
    };

    explicit LinkSettings(const QString &filePath = QString());

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

    // ReadSettings: which 0 fills the link record, 1 the relay record from the file.
    // Missing keys, values that are not whole numbers, numbers outside their range and
    // texts with a control character take the key's default; a file that cannot be read
    // gives every default. The link's
    // activeComNum is set to the port read. Either reads the [Devices] keys too.
    void ReadSettings(int which);
    // Both records (what the program does at start).
    void read();
    // True when the last read found the file present but could not read it.
    bool lastReadFailed() const { return m_readFailed; }

    // Writes the group of keys of that kind from the records. False when the file cannot
    // be written (it is then left as it was).
    bool WriteSettings(WriteKind kind);

    TComSockConfig &link() { return m_link; }
    const TComSockConfig &link() const { return m_link; }
    TComSockConfig &relay() { return m_relay; }
    const TComSockConfig &relay() const { return m_relay; }

    // The device to open for a port number counted from 1: the [Devices] entry when there
    // is one, otherwise the platform's name for that port.
    QString portName(int portNumber) const;
    // The platform's own name for a port number counted from 1.
    static QString defaultPortName(int portNumber);
    const QMap<int, QString> &devices() const { return m_devices; }

    // The baud-rate table: index 0-10 -> 150 ... 115200. An index outside it gives 9600.
    static int baudRate(int index);
    static int baudRateCount();

    // The two default records (every key missing).
    static TComSockConfig defaultLink();
    static TComSockConfig defaultRelay();

    // A TCP port as written in the file or typed by the operator: 1-65535 after trimming
    // blanks, 0 for anything else.
    static quint16 tcpPort(const QString &text);

    static constexpr int kPortCount = 16;

private:
    QString m_filePath;
    TComSockConfig m_link = defaultLink();
    TComSockConfig m_relay = defaultRelay();
    void readLink();
    void readRelay();

    QMap<int, QString> m_devices;
    bool m_readFailed = false;
};

// What the settings window's controls hold: list positions and edit texts.
struct ComConfigValues
{
    enum Page { LinkPage = 0, RelayPage = 1 };
    int page = LinkPage;

    // Page "通信参数".
    bool serial = true; // CheckBoxRS232 ticked; otherwise CheckBoxTCP is
    int comNum = 0;
    int baud = 6;
    int parity = 2;
    int dataBits = 3;
    int stopBits = 0;
    QString ipAddress;
    QString port;
    int checkMode = 0;      // Rz_Check
    bool reconnect = false; // CheckBox_Restart

    // Page "转发设置".
    int relayMode = 0;    // Rad_trance
    int relayContent = 0; // Rad_Mode
    int relayComNum = 0;
    int relayBaud = 6;
    int relayParity = 2;
    int relayDataBits = 3;
    int relayStopBits = 0;
    QString relayIpAddress;
    QString relayPort;
};

// The controls' values for the two records (what the window shows when it opens).
ComConfigValues ComConfigValuesFrom(const LinkSettings &settings);

struct ComConfigSaveResult
{
    enum Status {
        Saved,       // file and records changed, "保存完毕！" shown
        NoRight,     // right 91 refused, its message shown, nothing changed
        BadInput,    // an address or port the link cannot use, its message shown, nothing changed
        WriteFailed, // the file could not be written, its message shown, nothing changed
    };
    Status status = NoRight;
    bool reopenLink = false;  // the link is to be opened again on the saved settings
    bool reopenRelay = false; // the relay output is to be opened again on the saved settings
};

// Saving the settings window (bint_saveClick): checks right 91, takes the values of the
// active page into the records and writes them. A saved link page asks for the link to be
// reopened when values.reconnect is set (activeComNum then becomes comNum); a saved relay
// page always asks for the relay to be reopened.
ComConfigSaveResult SaveComConfig(LinkSettings &settings, const ComConfigValues &values);

// Checks of what the operator typed. A host is an IPv4/IPv6 address or a host name.
bool IsValidHost(const QString &text);

namespace LinkSettingsTexts {
inline QString saved() { return QStringLiteral("保存完毕！"); }
inline QString badHost() { return QStringLiteral("IP地址无效，请输入正确的IP地址或主机名！"); }
inline QString badPort() { return QStringLiteral("端口无效，请输入1到65535之间的端口号！"); }
inline QString writeFailed() { return QStringLiteral("通信设置无法写入配置文件，未保存：\n"); }
} // namespace LinkSettingsTexts
