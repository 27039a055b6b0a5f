#pragma once

#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "TestLink.h"
#include "params/batch/WriteLedger.h"

#include <QString>

#include <memory>

// The rig of a parameter family's tests, one rung above the test home: a fresh program
// folder with both databases open, the super user logged in, a scripted Prompter
// installed, and the real link on a fake transport, connected (TestLink).
//
// A family plugs in as the program wires it:
//     family.load();                       // after the system parameters, where it needs them
//     family.setCommandSink(&rig.link);
//     family.registerHandlers(rig.link);
//     family.setLedger(&rig.ledger);       // where the test looks at marks or the ledger
// then the test receives the exchange's lines with rig.link.receive() and reads what the
// family sent with rig.link.sent(). A new family adds nothing to the rig.
struct FamilyRig
{
    explicit FamilyRig(std::unique_ptr<FakeTransport> transport = nullptr);
    virtual ~FamilyRig();

    FamilyRig(const FamilyRig &) = delete;
    FamilyRig &operator=(const FamilyRig &) = delete;

    // The folder and its databases opened and the link connected.
    bool isReady() const { return storesOpen && link.isLinkUp(); }

    // What the parameter database holds: the column of the table's row with CsIndex =
    // index ("<no row>" when there is none).
    static QString stored(const QString &table, const QString &column, int index);
    // The rows of the operation log.
    static int logRows();

    // Moves the ledger's clock on and lets it check the answer time.
    void advance(qint64 ms);

    TestHome home;
    bool storesOpen = false;
    ScriptedPrompter prompter;
    TestLink link;
    qint64 clockMs = 1000000;
    WriteLedger ledger;
};
