#pragma once

#include <QHostAddress>
#include <QString>

class KelvanSettings;

// The web view's settings, section [Web] of Kelvan.ini:
//   Port            1-65535; absent (or empty) leaves the web view off
//   Bind            the address to listen on, default 127.0.0.1
//   Certificate     PEM certificate; with Key the web view speaks HTTPS only
//   Key             PEM private key (RSA or EC, without a pass phrase)
//   AllowPlainHttp  1 lets the web view listen on an address other than loopback without a
//                   certificate; without it such a start is refused
// `kelvan --web-port N` overrides Port for one run (0: any free port, for trials and tests).
struct WebSettings
{
    static constexpr char Section[] = "Web";

    int port = -1;        // -1: off; 0: any free port (command line only)
    QString bind = QStringLiteral("127.0.0.1");
    QString certificate;
    QString key;
    bool allowPlainHttp = false;

    bool enabled() const { return port >= 0; }
    bool https() const { return !certificate.isEmpty() || !key.isEmpty(); }

    // The settings file's values; portOverride >= 0 replaces Port.
    static WebSettings read(const KelvanSettings &settings, int portOverride = -1);
    // Writes the values back (an off port removes the key). False, with the reason, when
    // the file cannot be written.
    bool save(KelvanSettings &settings, QString *error = nullptr) const;

    // Why the web view must not start with these settings, empty when it may: a Bind that
    // is not an address, half of a certificate pair, or plain HTTP on an address that
    // other machines reach without AllowPlainHttp. Files are not read here.
    QString refusal() const;

    // The address Bind names (null when it names none).
    QHostAddress address() const;
    // Whether the address reaches only this machine (127.0.0.0/8, ::1).
    static bool isLoopback(const QHostAddress &address);
};
