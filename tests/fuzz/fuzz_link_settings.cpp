// libFuzzer target: ComInit.INI as the link settings read it (LinkSettings).
//
// The input is the file. Checked: every number read lies within what its key allows (they
// index the port, baud, parity, data-bit and stop-bit lists), device paths and the two
// addresses and ports hold no control characters, and a group of keys the settings window
// writes (one per input, chosen by its length) reads back as it was written, with the rest
// of the file read as before.
// Anything else is a finding.

#include "link/LinkSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char *what, const QString &detail)
{
    std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

QString describe(const TComSockConfig &c)
{
    return QStringLiteral("mode %1 check %2 auto %3 com %4/%5 baud %6 parity %7 data %8 stop %9 ip [%10] port [%11]")
        .arg(c.mode)
        .arg(c.checkMode)
        .arg(c.autoCheck)
        .arg(c.comNum)
        .arg(c.activeComNum)
        .arg(c.baud)
        .arg(c.parity)
        .arg(c.dataBits)
        .arg(c.stopBits)
        .arg(c.ipAddress, c.port);
}

bool printable(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

void checkRanges(const LinkSettings &s)
{
    const TComSockConfig &l = s.link();
    const TComSockConfig &r = s.relay();
    const bool ok = l.mode >= 0 && l.mode <= 1 && r.mode >= 0 && r.mode <= 2 && l.checkMode >= 0 && l.checkMode <= 2
                    && l.autoCheck >= 0 && l.autoCheck <= 1 && r.autoCheck >= 0 && r.autoCheck <= 1;
    if (!ok)
        finding("a mode outside its list", describe(l) + QLatin1Char('\n') + describe(r));
    for (const TComSockConfig *c : {&l, &r}) {
        if (c->comNum < 0 || c->comNum >= LinkSettings::kPortCount || c->baud < 0
            || c->baud >= LinkSettings::baudRateCount() || c->parity < 0 || c->parity > 4 || c->dataBits < 0
            || c->dataBits > 3 || c->stopBits < 0 || c->stopBits > 1)
            finding("a serial setting outside its list", describe(*c));
        if (!printable(c->ipAddress) || !printable(c->port))
            finding("an address or port with control characters", describe(*c));
    }
    if (l.activeComNum != l.comNum)
        finding("the port in use is not the port read", describe(l));
    for (auto i = s.devices().cbegin(); i != s.devices().cend(); ++i) {
        if (i.key() < 1 || i.key() > LinkSettings::kPortCount || i.value().isEmpty() || !printable(i.value()))
            finding("a device entry outside COM1-COM16 or with control characters", i.value());
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_link_settings";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("ComInit.INI"));

    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!writeFile(path, file))
        finding("cannot write the file", path);
    LinkSettings read(path);
    read.read();
    if (read.lastReadFailed())
        finding("a readable file was not read", path);
    checkRanges(read);

    // A group of keys (one per input, by its length), written from what was read, reads back
    // unchanged, and so does everything else.
    const int kind = int(size % (int(LinkSettings::WriteKind::RelayTcp) + 1));
    {
        if (!read.WriteSettings(LinkSettings::WriteKind(kind)))
            finding("the settings could not be written", QString::number(kind));
        LinkSettings again(path);
        again.read();
        checkRanges(again);
        TComSockConfig link = read.link();
        TComSockConfig relay = read.relay();
        // Writing a group also sets the mode it stands for.
        switch (LinkSettings::WriteKind(kind)) {
        case LinkSettings::WriteKind::SerialLink: link.mode = 0; break;
        case LinkSettings::WriteKind::TcpLink: link.mode = 1; break;
        case LinkSettings::WriteKind::RelayOff: relay.mode = 0; break;
        case LinkSettings::WriteKind::RelaySerial: relay.mode = 1; break;
        case LinkSettings::WriteKind::RelayTcp: relay.mode = 2; break;
        }
        // Addresses and ports are written trimmed, as they are read.
        if (!(again.link() == link) || !(again.relay() == relay) || again.devices() != read.devices())
            finding("what was written does not read back",
                    QStringLiteral("kind %1\nlink  %2\n   -> %3\nrelay %4\n   -> %5")
                        .arg(kind)
                        .arg(describe(link), describe(again.link()), describe(relay), describe(again.relay())));
    }
    return 0;
}
