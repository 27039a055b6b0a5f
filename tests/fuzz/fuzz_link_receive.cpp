// libFuzzer target: arbitrary bytes from the exchange through line assembly and dispatch.
//
// The first input byte chooses how the rest is cut into pieces (as TCP delivers them) and
// whether a call-record store accepts; the link is connected first, handlers are set for
// every code and check what they receive. Any crash, sanitizer report or failed check is a
// finding.

#include "FakeTransport.h"
#include "link/ExchangeLink.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class FlipStore : public CallRecordStore
{
public:
    explicit FlipStore(bool accept) : m_accept(accept) {}
    void storeRecords(const QList<CallRecordMessage> &records, Report report) override
    {
        for (const CallRecordMessage &r : records) {
            if (r.serialText.size() > 2 || r.serial < 0 || r.serial > 255)
                std::abort();
        }
        report(m_accept);
    }

private:
    bool m_accept;
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_link_receive";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    (void)previous;

    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    ExchangeLink link;
    link.setIntervals(LinkIntervals{3600000, 3600000, 3600000, 3600000, 3600000});
    auto transport = std::make_unique<FakeTransport>((control & 1) ? Transport::Kind::Tcp : Transport::Kind::Serial);
    FakeTransport *port = transport.get();
    link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
    FlipStore store((control & 2) != 0);
    if (control & 4)
        link.setCallRecordStore(&store);
    for (int code = 0; code < 256; ++code) {
        link.setHandler(code, [code](int subCode, const QString &text) {
            if (subCode < 0 || subCode > 256)
                std::abort();
            if ((code == 0x72 || code == 0x74) && subCode != code)
                std::abort();
            if (text.size() > 4096)
                std::abort();
        });
    }
    link.openLink();
    port->receive("CC0901\r");

    // Pieces of 1 to 8 bytes, or the whole input at once.
    const int piece = (control >> 3) & 7;
    if (piece == 0) {
        port->receive(input);
    } else {
        for (qsizetype at = 0; at < input.size(); at += piece)
            port->receive(input.mid(at, piece));
    }
    for (int i = 0; i < 64 && link.sender().sendTimer().isActive(); ++i)
        link.sendTimerTick();
    link.shutdown();
    return 0;
}
