/*
 * Both setters pass the text to UpdateField for column CsFore, addressing the InsideExt or AcCount
 * row whose CsIndex equals the index.
 */
#include "billing/DepositSink.h"

#include "core/UpdateField.h"

void TableDepositSink::setExtensionBalance(int physical, const QString &text)
{
    UpdateField(QStringLiteral("CsFore"), QStringLiteral("InsideExt"), text, physical, QStringLiteral("CsIndex"));
}

void TableDepositSink::setAccountBalance(int index, const QString &text)
{
    UpdateField(QStringLiteral("CsFore"), QStringLiteral("AcCount"), text, index, QStringLiteral("CsIndex"));
}
