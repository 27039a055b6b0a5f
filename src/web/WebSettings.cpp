#include "web/WebSettings.h"

#include "core/KelvanSettings.h"

#include <QVariantMap>

WebSettings WebSettings::read(const KelvanSettings &settings, int portOverride)
{
    const QString section = QLatin1String(Section);
    WebSettings w;
    // The file's value is read with bounds 1 to 65535, while an override may be 0, which asks for
    // any free port.
    w.port = settings.integer(section, QStringLiteral("Port"), -1, 1, 65535);
    if (portOverride >= 0)
        w.port = portOverride;
    w.bind = settings.text(section, QStringLiteral("Bind")).trimmed();
    if (w.bind.isEmpty())
        w.bind = QStringLiteral("127.0.0.1");
    w.certificate = settings.text(section, QStringLiteral("Certificate")).trimmed();
    w.key = settings.text(section, QStringLiteral("Key")).trimmed();
    w.allowPlainHttp = settings.flag(section, QStringLiteral("AllowPlainHttp"), false);
    return w;
}

bool WebSettings::save(KelvanSettings &settings, QString *error) const
{
    QVariantMap values;
    // A port of 0 or -1 is written as a null QVariant, and so is an empty certificate or key.
    values.insert(QStringLiteral("Port"), port > 0 ? QVariant(QString::number(port)) : QVariant());
    values.insert(QStringLiteral("Bind"), bind.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : bind.trimmed());
    values.insert(QStringLiteral("Certificate"), certificate.isEmpty() ? QVariant() : QVariant(certificate));
    values.insert(QStringLiteral("Key"), key.isEmpty() ? QVariant() : QVariant(key));
    values.insert(QStringLiteral("AllowPlainHttp"), allowPlainHttp ? QVariant(QStringLiteral("1")) : QVariant());
    return settings.save(QLatin1String(Section), values, error);
}

QHostAddress WebSettings::address() const
{
    const QString b = bind.trimmed();
    if (b.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress a;
    if (!a.setAddress(b))
        return QHostAddress();
    return a;
}

bool WebSettings::isLoopback(const QHostAddress &address)
{
    return !address.isNull() && address.isLoopback();
}

QString WebSettings::refusal() const
{
    const QHostAddress a = address();
    if (a.isNull())
        return QStringLiteral("网页访问未启动：监听地址“%1”不是有效的IP地址。").arg(bind);
    // Exactly one of the pair being set is refused, because https() is already true with either
    // one alone.
    if (certificate.isEmpty() != key.isEmpty())
        return QStringLiteral("网页访问未启动：证书（Certificate）和私钥（Key）须同时设置。");
    if (!https() && !isLoopback(a) && !allowPlainHttp)
        return QStringLiteral("网页访问未启动：监听地址 %1 可被其他计算机访问，却没有设置证书，密码将以明文传送。"
                              "请在 Kelvan.ini 的 [Web] 中设置 Certificate 和 Key 以使用 HTTPS，"
                              "或设置 AllowPlainHttp=1 允许非加密访问。")
            .arg(bind);
    return QString();
}
