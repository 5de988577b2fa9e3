#pragma once

#include <QByteArray>

// Text for the benchmarks, made from a fixed seed so every run and every
// machine packs the same bytes: English prose, and Japanese diary prose in
// code page 932 with CR LF line breaks, as the journal keeps it.
class BenchText final
{
public:
    BenchText() = delete;

    static QByteArray english(qsizetype size);
    static QByteArray japanese(qsizetype size);
};
