/*
 * Backs the web-access settings form. load turns the stored settings into form text, check
 * validates form text into WebSettings, and save writes only what check accepts, then logs it.
 * makeKey and deleteKey create or remove an API key in the switch database and log each change
 * under WebRight.
 */
#include "web/WebSetup.h"

#include "core/Database.h"
#include "core/KelvanSettings.h"
#include "operators/OperationLog.h"
#include "operators/OperatorTable.h"
#include "web/WebAuth.h"

#include <QFileInfo>

namespace WebSetup {

namespace {
constexpr int WebRight = 94;
}

Form load(const KelvanSettings &settings)
{
    const WebSettings w = WebSettings::read(settings);
    Form f;
    // A port of 0 or below shows as an empty field, which check reads back as off.
    f.port = w.port > 0 ? QString::number(w.port) : QString();
    f.bind = w.bind;
    f.certificate = w.certificate;
    f.key = w.key;
    f.allowPlainHttp = w.allowPlainHttp;
    return f;
}

WebSettings check(const Form &form, QString *error)
{
    WebSettings w;
    // error is dereferenced unconditionally, so callers must pass a valid pointer.
    error->clear();
    const QString port = form.port.trimmed();
    if (port.isEmpty()) {
        w.port = -1;
    } else {
        bool ok = false;
        w.port = port.toInt(&ok);
        // toInt fails on text such as "80a"; "0" and "70000" parse but are out of range.
        if (!ok || w.port < 1 || w.port > 65535) {
            *error = QStringLiteral("端口应为 1 到 65535 之间的整数；不填则不启动网页访问。");
            return w;
        }
    }
    w.bind = form.bind.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : form.bind.trimmed();
    w.certificate = form.certificate.trimmed();
    w.key = form.key.trimmed();
    w.allowPlainHttp = form.allowPlainHttp;
    // With no port, nothing else is validated, so bind and certificate fields are kept as entered.
    if (!w.enabled())
        return w;
    *error = w.refusal();
    // Files are checked only after refusal passes and HTTPS is requested; the certificate comes
    // first, so only the first unreadable file is named.
    if (error->isEmpty() && w.https()) {
        if (!QFileInfo(w.certificate).isReadable())
            *error = QStringLiteral("无法读取证书文件 ") + w.certificate;
        else if (!QFileInfo(w.key).isReadable())
            *error = QStringLiteral("无法读取私钥文件 ") + w.key;
    }
    return w;
}

QString save(KelvanSettings &settings, const Form &form)
{
    QString error;
    const WebSettings w = check(form, &error);
    // A failed check returns its message, and nothing is written or logged.
    if (!error.isEmpty())
        return error;
    if (!w.save(settings, &error))
        return QStringLiteral("保存失败：") + error;
    // The log text records bind, port and HTTPS, or that web access was turned off.
    WriteLog(WebRight, 0, 2, 0, QString(), QString(),
             w.enabled() ? QStringLiteral("修改网页访问设置：%1 端口 %2%3")
                               .arg(w.bind)
                               .arg(w.port)
                               .arg(w.https() ? QStringLiteral(" HTTPS") : QString())
                         : QStringLiteral("关闭网页访问"),
             LogKinds::NoIndex);
    return QString();
}

QString makeKey(int slot, QString *error)
{
    const QString key = WebKeys::make(Db::switchDb(), slot, error);
    // An empty key means failure, with the reason in error, and then no log entry is made.
    if (!key.isEmpty()) {
        WriteLog(WebRight, 0, 1, 0, QString(), QString(),
                 QStringLiteral("生成网页API密钥（操作者") + OperatorTable::workNumber(slot) + QStringLiteral("）"), slot);
    }
    return key;
}

bool deleteKey(qint64 id, int slot)
{
    // A failed removal returns false with nothing logged.
    if (!WebKeys::remove(Db::switchDb(), id))
        return false;
    WriteLog(WebRight, 0, 3, 0, QString(), QString(),
             QStringLiteral("删除网页API密钥（操作者") + OperatorTable::workNumber(slot) + QStringLiteral("）"),
             OperatorTable::isSlot(slot) ? slot : LogKinds::NoIndex);
    return true;
}

} // namespace WebSetup
