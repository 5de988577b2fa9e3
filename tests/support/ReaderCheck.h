#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Quillory {

// Runs the common LHA readers on an archive: lhasa, 7-Zip (7zz) and
// libarchive's bsdtar. Each must test the archive without complaint and
// extract exactly the expected files, names and bytes.
namespace ReaderCheck {

struct File
{
    QString path; // '/' between folders
    QByteArray data;
};

struct Run
{
    int exitCode = -1;
    QByteArray output; // stdout and stderr
    QString problem; // set when the tool could not be run at all
};

// Empty when every reader agrees with `expected`; otherwise what went
// wrong (a missing tool included: ./test installs them).
QString verify(const QString &archive, const QList<File> &expected);

// One tool, found on PATH, run in `workingDirectory`.
Run run(const QString &tool, const QStringList &arguments, const QString &workingDirectory = QString());

// Every regular file below `root`, keyed by its path as raw bytes (the
// names an extractor made may not be valid UTF-8).
QMap<QByteArray, QByteArray> readTree(const QString &root);

} // namespace ReaderCheck

} // namespace Quillory
