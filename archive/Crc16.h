#pragma once

#include <QByteArrayView>

namespace Quillory {

// The 16-bit check value that LHA stores for member data and for level-2
// headers: polynomial 0x8005 taken LSB first (0xA001), starting at 0, no
// final inversion.
class Crc16 final
{
public:
    Crc16() = default;

    void add(QByteArrayView bytes);
    quint16 value() const { return m_value; }

    static quint16 of(QByteArrayView bytes);

private:
    quint16 m_value = 0;
};

} // namespace Quillory
