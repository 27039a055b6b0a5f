#pragma once

#include "BatchRig.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/system/SystemFamily.h"
#include "params/trunks/TrunkFamily.h"

// The batch rig with the system parameters, the extensions and the trunks loaded from the
// new database (12 trunks) and wired to the link and the session as the program wires them.
struct TrunkBatchRig : BatchRig
{
    TrunkBatchRig()
    {
        loaded = system.load();
        extensions.setSystemParameters(system.model());
        loaded = extensions.load() && loaded;
        family.setSystemParameters(system.model());
        family.setExtensions(extensions.model());
        loaded = family.load() && loaded;
        family.setCommandSink(&link);
        family.registerHandlers(link);
        family.setBatchSession(&session);
    }

    TrunkModel *model() { return family.model(); }
    static QString stored(const QString &column, int trunk) { return FamilyRig::stored(QStringLiteral("TrkPara"), column, trunk); }

    SystemFamily system;
    ExtensionFamily extensions;
    TrunkFamily family;
    bool loaded = false;
};
