/*
 * Cuts one buffer into fields from front to back; reads start at m_pos and move it on, so call
 * order decides which bytes a field gets.
 */
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Quillory {

FuzzInput::FuzzInput(const uint8_t *data, size_t size)
    : m_bytes(reinterpret_cast<const char *>(data), qsizetype(size))
{
}

QByteArrayView FuzzInput::line()
{
    const qsizetype start = m_pos;
    qsizetype end = m_bytes.indexOf('\n', start);
    if (end < 0) {
        end = m_bytes.size();
        m_pos = end;
    } else {
        // Steps over the LF: "ab\ncd" gives "ab" and leaves m_pos at 3, on the "c".
        m_pos = end + 1;
    }
    return m_bytes.sliced(start, end - start);
}

unsigned char FuzzInput::byte()
{
    if (m_pos >= m_bytes.size())
        return 0;
    return static_cast<unsigned char>(m_bytes[m_pos++]);
}

QByteArrayView FuzzInput::counted()
{
    const qsizetype n = std::min<qsizetype>(byte(), m_bytes.size() - m_pos);
    const QByteArrayView field = m_bytes.sliced(m_pos, n);
    m_pos += n;
    return field;
}

QByteArrayView FuzzInput::rest()
{
    const QByteArrayView field = m_bytes.sliced(m_pos);
    m_pos = m_bytes.size();
    return field;
}

void fuzzFailure(const char *file, int line, const char *property)
{
    std::fprintf(stderr, "\n%s:%d: property broken: %s\n", file, line, property);
    // stderr is unbuffered, so the message is out before abort() ends the process.
    std::abort();
}

} // namespace Quillory
