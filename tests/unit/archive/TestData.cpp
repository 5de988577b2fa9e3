/*
 * Builds test input whose content follows from the arguments alone, so a failing test sees the
 * same bytes on its next run. The two seeded builders take their numbers from SeededRandom, the
 * counter is computed from the index, and the archive is a fixed byte string.
 */
#include "tests/unit/archive/TestData.h"

#include "tests/support/SeededRandom.h"

namespace Quillory {

QByteArray TestData::random(qsizetype size, quint32 seed)
{
    return SeededRandom(seed).bytes(size);
}

QByteArray TestData::counter(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // Even positions hold the low byte of i / 2, odd ones the high byte: bytes 512 and 513 are 0
    // and 1, the number 256.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(i % 2 == 0 ? (i / 2) & 0xFF : (i / 2) >> 8);
    return data;
}

QByteArray TestData::prose(qsizetype size, quint32 seed)
{
    static const char *const Words[] = {
        "the",     "journal", "keeps",  "one",    "file",     "for",      "every", "day",   "and",   "a",
        "tree",    "of",      "years",  "months", "days",     "in",       "its",   "left",  "pane",  "backup",
        "archive", "entry",   "window", "text",   "template", "function", "key",   "opens", "today", "note",
    };
    constexpr int WordCount = sizeof Words / sizeof *Words;
    QByteArray data;
    // The last word and its separator overshoot by at most 9 bytes, so 16 spare bytes avoid a
    // reallocation.
    data.reserve(size + 16);
    SeededRandom random(seed);
    int column = 0;
    while (data.size() < size) {
        // skewed choice: low indices are common, as in real text
        const quint32 r = random();
        // Draws of 10 and 15 give 150 / 30 = 5; the largest product, 29 * 29, gives 28, inside the
        // table.
        const int index = int((r % WordCount) * ((r >> 8) % WordCount) / WordCount);
        const QByteArray word(Words[index]);
        data.append(word);
        column += int(word.size()) + 1;
        if (column > 70) {
            data.append("\r\n");
            column = 0;
        } else {
            data.append(' ');
        }
    }
    data.truncate(size);
    return data;
}

QByteArray TestData::jlhaArchive(int level)
{
    // Any level other than 0 gets the level 1 archive.
    if (level == 0) {
        return QByteArray::fromHex(
            "1b732d6c68302d060000000600000053218f5d200005682e747874345a68656c6c6f0a1d892d6c68302d04000000"
            "0400000053218f5d200007645c732e747874a2397375620a00");
    }
    return QByteArray::fromHex(
        "1e7e2d6c68302d0b0000000600000053218f5d200105682e747874345a0005000045e5000068656c6c6f0a1ed72d"
        "6c68302d0e0000000400000053218f5d200105732e747874a23900050000e2d005000264ff00007375620a00");
}

} // namespace Quillory
