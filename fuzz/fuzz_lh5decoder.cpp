// -lh5- streams of old archive members, which may come from any archiver
// or be damaged. Decoding one never reads or writes outside its buffers
// and, when it succeeds, gives exactly the size asked for; a stream our
// encoder makes decodes to the bytes it was made from, in any parts.
//
// Input: a byte n, then n bytes that are packed and unpacked again; the
// rest is two bytes of a size, most significant first, and a stream of its
// own that is unpacked to that size.

#include "archive/Lh5Decoder.h"
#include "archive/Lh5Encoder.h"
#include "fuzz/FuzzInput.h"

using namespace Quillory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView original = input.counted();
    qint64 foreignSize = qint64(input.byte()) << 8;
    foreignSize |= input.byte();
    const QByteArrayView foreign = input.rest();

    // One decoder for both, as a backup uses one for member after member.
    Lh5Decoder decoder;
    qint64 made = 0;
    decoder.decode(foreign, foreignSize, [&](QByteArrayView bytes) {
        made += bytes.size();
        FUZZ_REQUIRE(made <= foreignSize);
        return true;
    });

    const Lh5Encoder::Result packed = Lh5Encoder().encode(original);
    if (packed.outcome != Lh5Encoder::Outcome::Packed || original.isEmpty())
        return 0;
    // handed over a byte at a time, so every refill crosses a part
    qsizetype at = 0;
    QByteArray back;
    const bool whole = decoder.decode(
        [&]() {
            if (at >= packed.packed.size())
                return QByteArrayView();
            return QByteArrayView(packed.packed).sliced(at++, 1);
        },
        original.size(),
        [&](QByteArrayView bytes) {
            back.append(bytes);
            return true;
        });
    FUZZ_REQUIRE(whole);
    FUZZ_REQUIRE(back == original);
    return 0;
}
