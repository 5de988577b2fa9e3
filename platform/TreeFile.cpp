/*
 * Turns indented lines into nodes and back. The callback parse() does the reading and the list
 * version only collects from it; serialize() writes through appendLine().
 */
#include "platform/TreeFile.h"

#include "platform/Cp932.h"
#include "platform/TextLines.h"

namespace Quillory {

TreeFile::Outcome TreeFile::parse(QByteArrayView bytes, const std::function<void(int, QByteArrayView)> &onNode)
{
    Outcome outcome;
    // The line walk below ends at the NUL without an error, so wholeFile alone tells of the text
    // behind it.
    if (bytes.contains('\0'))
        outcome.wholeFile = false;
    int prevLevel = -1;
    TextLines::forEachLine(bytes, [&](QByteArrayView line) {
        qsizetype d = 0;
        while (d < line.size() && (line[d] == '\t' || line[d] == ' '))
            ++d;
        const QByteArrayView text = line.sliced(d);
        int level = 0;
        // After level 1, depths 0 to 2 are taken and 3 stops the load. The first line fails both
        // tests and stays at level 0, so the second may be at most 1.
        if (prevLevel >= 0 && d <= prevLevel + 1) {
            level = int(d);
        } else if (prevLevel >= 0) {
            outcome.error =
                QStringLiteral("アイテム \"%1\" の階層 (%2) が不正です").arg(Cp932::decode(text), QString::number(d));
            outcome.wholeFile = false;
            return false;
        }
        prevLevel = level;
        onNode(level, text);
        return true;
    });
    return outcome;
}

TreeFile::Parsed TreeFile::parse(QByteArrayView bytes)
{
    Parsed result;
    const Outcome outcome = parse(bytes, [&result](int level, QByteArrayView text) {
        // The text is a view into bytes, so the node takes its own copy.
        result.nodes.append(Node{level, text.toByteArray()});
    });
    result.error = outcome.error;
    result.wholeFile = outcome.wholeFile;
    return result;
}

void TreeFile::appendLine(QByteArray &out, int level, QByteArrayView text)
{
    out.append(level, '\t');
    out.append(text);
    out.append("\r\n", 2);
}

QByteArray TreeFile::serialize(const QList<Node> &nodes)
{
    QByteArray out;
    for (const Node &n : nodes)
        appendLine(out, n.level, n.text);
    return out;
}

} // namespace Quillory
