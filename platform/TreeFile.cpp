#include "TreeFile.h"

#include "Cp932.h"
#include "TextLines.h"

TreeFile::Parsed TreeFile::parse(QByteArrayView bytes)
{
    Parsed result;
    if (bytes.contains('\0'))
        result.wholeFile = false;
    const QList<QByteArray> lines = TextLines::split(bytes);
    result.nodes.reserve(lines.size());
    int prevLevel = -1;
    for (const QByteArray &line : lines) {
        qsizetype d = 0;
        while (d < line.size() && (line[d] == '\t' || line[d] == ' '))
            ++d;
        Node node{0, line.sliced(d)};
        if (prevLevel < 0) {
            node.level = 0;
        } else if (d <= prevLevel + 1) {
            node.level = int(d);
        } else {
            result.error = QStringLiteral("アイテム \"%1\" の階層 (%2) が不正です")
                               .arg(Cp932::decode(node.text), QString::number(d));
            result.wholeFile = false;
            break;
        }
        prevLevel = node.level;
        result.nodes.append(std::move(node));
    }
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

