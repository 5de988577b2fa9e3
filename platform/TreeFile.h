#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace Quillory {

// The index file's form: one line per node in pre-order, the node's level as
// leading TABs, then its text, then CR LF. There is no escape, so a text
// that starts with a TAB or a space cannot come back unchanged.
namespace TreeFile {

struct Node
{
    int level = 0;
    QByteArray text;
    friend bool operator==(const Node &, const Node &) = default;
};

struct Parsed
{
    QList<Node> nodes; // in pre-order; each level at most one deeper than the one before
    QString error; // empty when every line was read
    bool wholeFile = true; // false when a line or the text after a NUL was not taken
};

// Reads lines as the tree loads them: leading TABs and spaces in any mix
// give the depth; the first line is a root whatever its depth; a line two
// or more levels deeper than the line before stops the load with an
// error, keeping the nodes read so far.
Parsed parse(QByteArrayView bytes);

struct Outcome
{
    QString error;
    bool wholeFile = true;
};
// The same reading, handing each node to onNode(level, text) without
// keeping a list: a journal of decades has tens of thousands of lines.
Outcome parse(QByteArrayView bytes, const std::function<void(int, QByteArrayView)> &onNode);

QByteArray serialize(const QList<Node> &nodes);

// Writes one node's line into out.
void appendLine(QByteArray &out, int level, QByteArrayView text);

} // namespace TreeFile

} // namespace Quillory
