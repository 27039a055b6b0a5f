#pragma once

#include "BatchRig.h"
#include "params/extensions/ExtensionFamily.h"

// The batch rig with the extension family loaded from the new database and wired to the
// link and the session as the program wires it.
struct ExtensionBatchRig : BatchRig
{
    ExtensionBatchRig()
    {
        loaded = family.load();
        family.setCommandSink(&link);
        family.registerHandlers(link);
        family.setBatchSession(&session);
    }

    ExtensionModel *model() { return family.model(); }

    ExtensionFamily family;
    bool loaded = false;
};
