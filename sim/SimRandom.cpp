/*
 * Wraps one QRandomGenerator per stream, seeded from the 64-bit seed and a stream number, and
 * builds ranges, probabilities, weighted picks and digit strings on top of it.
 */
#include "SimRandom.h"

namespace vivasim {

namespace {
QRandomGenerator seeded(quint64 seed, quint32 stream)
{
    // The seed's low and high halves plus the stream form a three-word seed sequence, so the same
    // seed with another stream gives another sequence.
    const quint32 parts[3] = {quint32(seed), quint32(seed >> 32), stream};
    return QRandomGenerator(parts, parts + 3);
}
} // namespace

SimRandom::SimRandom(quint64 seed, quint32 stream)
    : m_generator(seeded(seed, stream))
{
}

int SimRandom::between(int low, int high)
{
    if (high <= low)
        return low;
    // bounded(n) yields 0 to n-1, hence the +1: between(1, 8) draws 0 to 7 and adds 1.
    return low + int(m_generator.bounded(quint32(high - low) + 1));
}

double SimRandom::unit()
{
    return m_generator.generateDouble();
}

bool SimRandom::chance(double p)
{
    if (p <= 0)
        return false;
    if (p >= 1)
        return true;
    return unit() < p;
}

// Negative weights count as 0; with weights {3, 0, 1}, pick 0 to 2 gives index 0 and pick 3
// reaches index 2, skipping the zero weight.
int SimRandom::weighted(std::initializer_list<int> weights)
{
    int total = 0;
    for (int w : weights)
        total += qMax(0, w);
    if (total <= 0)
        return 0;
    int pick = between(0, total - 1);
    int index = 0;
    for (int w : weights) {
        pick -= qMax(0, w);
        if (pick < 0)
            return index;
        ++index;
    }
    return int(weights.size()) - 1;
}

QString SimRandom::digits(int n)
{
    QString text;
    text.reserve(n);
    for (int i = 0; i < n; ++i)
        text.append(QChar(u'0' + between(0, 9)));
    return text;
}

} // namespace vivasim
