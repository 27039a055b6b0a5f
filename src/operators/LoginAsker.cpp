#include "operators/LoginAsker.h"

namespace {

// Without windows there is nobody to ask: every login is cancelled.
class CancellingLoginAsker : public LoginAsker
{
public:
    bool ask(const QList<LoginChoice> &, int, bool, int &, QString &) override { return false; }
};

CancellingLoginAsker g_cancelling;
LoginAsker *g_asker = nullptr;

} // namespace

LoginAsker &LoginAsker::instance()
{
    return g_asker ? *g_asker : g_cancelling;
}

LoginAsker *LoginAsker::install(LoginAsker *a)
{
    LoginAsker *previous = g_asker;
    g_asker = a;
    return previous;
}
