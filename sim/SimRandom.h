#pragma once

#include <QRandomGenerator>
#include <QString>

#include <initializer_list>

namespace vivasim {

// Deterministic randomness: the same seed gives the same sequence. Each part of the
// simulator (records, live reports, faults) draws from its own stream, derived from the
// one seed and a stream number, so that switching on a fault does not change the records.
class SimRandom
{
public:
    explicit SimRandom(quint64 seed, quint32 stream = 0);

    // A whole number from low to high, both included (low when high < low).
    int between(int low, int high);
    // A number in [0, 1).
    double unit();
    // True with probability p (0 never, 1 always).
    bool chance(double p);
    // One of the weights' positions, chosen with probability weight / sum of weights.
    int weighted(std::initializer_list<int> weights);
    // n random decimal digits.
    QString digits(int n);

private:
    QRandomGenerator m_generator;
};

} // namespace vivasim
