#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>

namespace Quillory {

// The random data of the tests and benchmarks: a Mersenne Twister from a
// fixed seed, so that every run on every machine sees the same values. The
// engine's output is fixed by the C++ standard; the helpers here map it
// without the library's distributions, whose results are not.
class SeededRandom final
{
public:
    static constexpr std::uint32_t DefaultSeed = 20001120;

    explicit SeededRandom(std::uint32_t seed = DefaultSeed);

    // 32 random bits. With min() and max() the class is a generator that
    // std::shuffle and the standard distributions take.
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    result_type operator()() { return result_type(m_engine()); }

    // 0 <= value < bound, for bound > 0.
    std::uint32_t bounded(std::uint32_t bound);
    // 0 <= value < 1
    double unit();
    // Bytes of any value: data that does not pack.
    QByteArray bytes(qsizetype size);
    // Printable ASCII, 0x20 to 0x7E.
    QByteArray printable(qsizetype size);

private:
    std::mt19937 m_engine;
};

} // namespace Quillory
