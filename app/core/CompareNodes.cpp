#include "app/core/CompareNodes.h"

#include "app/core/TreeNode.h"
#include "entries/core/EntryTitle.h"
#include "platform/Cp932.h"

#include <QByteArrayView>

namespace Quillory {

namespace {

// The first marker found in the order 日, 月, 年, as a 0-based position.
qsizetype markerPosition(QByteArrayView text)
{
    for (const QByteArray *marker : {&EntryTitle::dayMarker(), &EntryTitle::monthMarker(), &EntryTitle::yearMarker()}) {
        const qsizetype at = Cp932::indexOf(text, *marker);
        if (at >= 0)
            return at;
    }
    return -1;
}

// A text with one byte before its marker (5日, 9月) is compared as if it
// started with "0"; the byte at i of that virtual text, or -1 past its end.
int byteAt(QByteArrayView text, bool padded, qsizetype i)
{
    if (padded) {
        if (i == 0)
            return '0';
        --i;
    }
    return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
}

} // namespace

int CompareNodes(const TreeNode *node1, const TreeNode *node2, qint32)
{
    const QByteArrayView a = node1->text;
    const QByteArrayView b = node2->text;
    const bool padA = markerPosition(a) == 1;
    const bool padB = markerPosition(b) == 1;
    const qsizetype lengthA = a.size() + (padA ? 1 : 0);
    const qsizetype lengthB = b.size() + (padB ? 1 : 0);
    const qsizetype common = qMin(lengthA, lengthB);
    for (qsizetype i = 0; i < common; ++i) {
        const int x = byteAt(a, padA, i);
        const int y = byteAt(b, padB, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

} // namespace Quillory
