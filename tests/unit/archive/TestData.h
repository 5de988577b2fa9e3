#pragma once

#include <QByteArray>

namespace Quillory {

// Deterministic inputs for the writer and archiver tests.
namespace TestData {

// Seeded random bytes: incompressible
QByteArray random(qsizetype size, quint32 seed);
// Little-endian 16-bit counter: no three bytes ever repeat, so every
// byte becomes a literal code.
QByteArray counter(qsizetype size);
// Words and line breaks, compressible like prose.
QByteArray prose(qsizetype size, quint32 seed);
// An archive jlha wrote with header level 0 or 1 (`lha a0` / `lha a1`):
// h.txt ("hello\n") and d/s.txt ("sub\n").
QByteArray jlhaArchive(int level);

} // namespace TestData

} // namespace Quillory
