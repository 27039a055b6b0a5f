#include "FamilyRig.h"

#include "core/Operators.h"

namespace {

// The stores open before the link exists, so that the operator is logged in first.
bool openFolder(TestHome &home)
{
    const bool open = home.openStores();
    OperatorSession::instance().setCurrent(0);
    return open;
}

} // namespace

FamilyRig::FamilyRig(std::unique_ptr<FakeTransport> transport)
    : storesOpen(openFolder(home)), link(std::move(transport))
{
}

FamilyRig::~FamilyRig() = default;
