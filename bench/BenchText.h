#pragma once

#include <QByteArray>

namespace Quillory {

// Text for the benchmarks, made from a fixed seed so every run and every
// machine packs the same bytes: English prose, and Japanese diary prose in
// code page 932 with CR LF line breaks, as the journal keeps it.
namespace BenchText {

QByteArray english(qsizetype size);
QByteArray japanese(qsizetype size);

} // namespace BenchText

} // namespace Quillory
