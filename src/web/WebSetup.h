#pragma once

#include "web/WebSettings.h"

#include <QString>

class KelvanSettings;

// What the page "网页访问" does, without widgets: the settings as the page shows them,
// checked and saved, and the operators' API keys made and deleted. Each change is written
// to the operation log (kind 94) under the desk's current operator; the caller has asked
// the gate for right 94.
namespace WebSetup {

struct Form
{
    QString port;          // empty: off
    QString bind;
    QString certificate;
    QString key;
    bool allowPlainHttp = false;
};

Form load(const KelvanSettings &settings);
// The settings a form gives, or the message that refuses it (error non-empty).
WebSettings check(const Form &form, QString *error);
// Checks and saves. Returns the message to show when refused or not written; empty on
// success.
QString save(KelvanSettings &settings, const Form &form);

// A new key for the slot, shown once; empty with error set on failure.
QString makeKey(int slot, QString *error);
bool deleteKey(qint64 id, int slot);

} // namespace WebSetup
