// The index file (Quillory.qix) as the tree loads it. Whatever the bytes,
// both ways of reading agree, the levels obey the rules of the form, and
// what the tree would save reads back as the same nodes.

#include "fuzz/FuzzInput.h"
#include "platform/TextLines.h"
#include "platform/TreeFile.h"

using namespace Quillory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = FuzzInput(data, size).rest();

    const TreeFile::Parsed parsed = TreeFile::parse(bytes);
    QList<TreeFile::Node> streamed;
    const TreeFile::Outcome outcome = TreeFile::parse(bytes, [&streamed](int level, QByteArrayView text) {
        streamed.append({level, text.toByteArray()});
    });
    FUZZ_REQUIRE(streamed == parsed.nodes);
    FUZZ_REQUIRE(outcome.error == parsed.error);
    FUZZ_REQUIRE(outcome.wholeFile == parsed.wholeFile);

    // The lines one by one, as the form describes them: depth is the run
    // of TABs and spaces, the first line is a root, a jump of two or more
    // levels ends the load.
    const QList<QByteArray> lines = TextLines::split(bytes);
    qsizetype expected = 0;
    int previous = -1;
    for (const QByteArray &line : lines) {
        qsizetype depth = 0;
        while (depth < line.size() && (line[depth] == '\t' || line[depth] == ' '))
            ++depth;
        if (previous >= 0 && depth > previous + 1)
            break;
        const int level = previous < 0 ? 0 : int(depth);
        FUZZ_REQUIRE(expected < parsed.nodes.size());
        FUZZ_REQUIRE(parsed.nodes[expected].level == level);
        FUZZ_REQUIRE(parsed.nodes[expected].text == line.sliced(depth));
        previous = level;
        ++expected;
    }
    FUZZ_REQUIRE(parsed.nodes.size() == expected);
    const bool stopped = expected < lines.size();
    FUZZ_REQUIRE(parsed.error.isEmpty() == !stopped);
    FUZZ_REQUIRE(parsed.wholeFile == (!stopped && !bytes.contains('\0')));

    // What a save writes back is read as the same nodes, whole.
    const QByteArray written = TreeFile::serialize(parsed.nodes);
    const TreeFile::Parsed again = TreeFile::parse(written);
    FUZZ_REQUIRE(again.nodes == parsed.nodes);
    FUZZ_REQUIRE(again.error.isEmpty());
    FUZZ_REQUIRE(again.wholeFile);
    FUZZ_REQUIRE(TreeFile::serialize(again.nodes) == written);
    return 0;
}
