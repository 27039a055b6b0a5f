/*
 * Routes every prompt through one process-wide pointer and answers with a file-local
 * StderrPrompter until another prompter is installed. That prompter prints each message as one
 * line on stderr and declines every question and every input.
 */
#include "core/Prompter.h"

#include <cstdio>

namespace {
StderrPrompter g_stderrPrompter;
Prompter *g_prompter = nullptr;
} // namespace

Prompter &Prompter::instance()
{
    return g_prompter ? *g_prompter : g_stderrPrompter;
}

Prompter *Prompter::install(Prompter *p)
{
    // Handing back the previous pointer lets whoever installs a prompter put the old one back
    // afterwards.
    Prompter *previous = g_prompter;
    g_prompter = p;
    return previous;
}

void Prompter::inform(const QString &text, const QString &caption, Icon icon)
{
    message(text, caption, icon, Buttons::Ok);
}

bool StderrPrompter::message(const QString &text, const QString &caption, Icon, Buttons, bool)
{
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    return false;
}

bool StderrPrompter::input(const QString &, const QString &, const QString &, QString &, bool)
{
    return false;
}
