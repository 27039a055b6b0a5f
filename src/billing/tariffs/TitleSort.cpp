/*
 * One shared flag flips on each call to next(), so the order alternates until reset().
 */
#include "billing/tariffs/TitleSort.h"

namespace TitleSort {

namespace {
bool g_nextDescending = false;
}

Qt::SortOrder next()
{
    const Qt::SortOrder order = g_nextDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    g_nextDescending = !g_nextDescending;
    return order;
}

void reset()
{
    g_nextDescending = false;
}

} // namespace TitleSort
