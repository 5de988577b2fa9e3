#include "archive/Crc16.h"

#include <QtEndian>

#include <array>

namespace Quillory {

namespace {

// Eight tables: table[k][b] is the CRC of byte b followed by k zero bytes,
// so eight input bytes are folded in per step instead of one.
using TableSet = std::array<std::array<quint16, 256>, 8>;

constexpr TableSet makeTables()
{
    TableSet t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        t[0][i] = static_cast<quint16>(r);
    }
    for (unsigned i = 0; i < 256; ++i) {
        for (int k = 1; k < 8; ++k)
            t[k][i] = static_cast<quint16>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    }
    return t;
}

constexpr TableSet Tables = makeTables();

} // namespace

void Crc16::add(QByteArrayView bytes)
{
    unsigned crc = m_value;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    while (n >= 8) {
        const unsigned low = crc ^ qFromLittleEndian<quint16>(p);
        crc = Tables[7][low & 0xFF] ^ Tables[6][low >> 8] ^ Tables[5][p[2]] ^ Tables[4][p[3]] ^ Tables[3][p[4]]
              ^ Tables[2][p[5]] ^ Tables[1][p[6]] ^ Tables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = Tables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    m_value = static_cast<quint16>(crc);
}

quint16 Crc16::of(QByteArrayView bytes)
{
    Crc16 crc;
    crc.add(bytes);
    return crc.value();
}

} // namespace Quillory
