#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace Quillory {

// A fuzzer's bytes cut into the fields a target wants. Fields are views into
// the fuzzer's own buffer, which ends exactly where the input ends, so a
// read past a field's end is one AddressSanitizer sees. Seeds stay small
// text files: most fields are lines.
class FuzzInput final
{
public:
    FuzzInput(const uint8_t *data, size_t size);

    // Up to the next LF (not included) or the end; the LF is used up.
    QByteArrayView line();
    // One byte, 0 once the input is used up.
    unsigned char byte();
    // A byte n, then the next n bytes (fewer at the end of the input).
    QByteArrayView counted();
    // Everything not yet taken.
    QByteArrayView rest();

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// Stops the run with the property that broke; libFuzzer keeps the input.
[[noreturn]] void fuzzFailure(const char *file, int line, const char *property);

#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            fuzzFailure(__FILE__, __LINE__, #condition);                                                               \
    } while (false)

} // namespace Quillory
