#include "Crc16.h"

#include <array>

namespace {

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        table[i] = static_cast<quint16>(r);
    }
    return table;
}

constexpr std::array<quint16, 256> kTable = makeTable();

} // namespace

void Crc16::add(QByteArrayView bytes)
{
    unsigned crc = m_value;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p != end)
        crc = kTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    m_value = static_cast<quint16>(crc);
}

quint16 Crc16::of(QByteArrayView bytes)
{
    Crc16 crc;
    crc.add(bytes);
    return crc.value();
}
