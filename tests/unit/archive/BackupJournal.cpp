/*
 * Fills a temporary folder with files the back-up must take and files it must leave, and runs the
 * back-up command on it. The map of taken files serves twice: the constructor writes the files
 * from it, and files() hands the same names and contents on as what a reader should extract. The
 * folder goes away with the object.
 */
#include "tests/unit/archive/BackupJournal.h"

#include "tests/unit/archive/TestData.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Quillory {

// Entries below end in .TXT and are expected in the archive, so *.txt has to match whatever the
// case.
const QString BackupJournal::BackUpCommand = QStringLiteral("a -rx Quillory.lzh *.exe *.qix *.ini *.txt");
// The archive is made in the folder it packs, but its extension fits none of the patterns.
const QString BackupJournal::ArchiveName = QStringLiteral("Quillory.lzh");

BackupJournal::BackupJournal()
{
    taken = {
        {QStringLiteral("Quillory.ini"), QByteArray("[Main]\r\nLastday=2000/11/21\r\n")},
        {QStringLiteral("Quillory.qix"), QByteArray("2000\x94\x4e\r\n11\x8c\x8e\r\n20\x93\xfa\r\n")},
        {QStringLiteral("Quillory.exe"), TestData::random(40000, 11)},
        {QStringLiteral(u"2000年11月.TXT"), QByteArray("month note\r\n")},
        {QStringLiteral(u"11月/2000年11月20日.TXT"), TestData::prose(30000, 12)},
        {QStringLiteral(u"2000年/11月/2000年11月21日.TXT"), TestData::prose(20000, 13)},
        {QStringLiteral(u"2000年/11月/2000年11月22日.TXT"), QByteArray()},
        // a name code page 932 cannot hold goes in as UTF-8
        {QStringLiteral(u"café.txt"), QByteArray("caf\xc3\xa9\n")},
    };
    // None of these fits a pattern: two have other extensions, and the name txt has no dot for
    // *.txt to match.
    const QMap<QString, QByteArray> left = {
        {QStringLiteral("notes.doc"), QByteArray("not a journal file")},
        {QStringLiteral(u"2000年/memo.md"), QByteArray("# memo")},
        {QStringLiteral("txt"), QByteArray("no extension")},
    };
    for (auto it = taken.begin(); it != taken.end(); ++it)
        writeFile(root(), it.key(), it.value());
    for (auto it = left.begin(); it != left.end(); ++it)
        writeFile(root(), it.key(), it.value());
}

QString BackupJournal::path(const QString &relative) const
{
    return QDir(root()).filePath(relative);
}

QList<ReaderCheck::File> BackupJournal::files() const
{
    QList<ReaderCheck::File> list;
    // The list comes out in the map's key order, not in the order written in the constructor.
    for (auto it = taken.begin(); it != taken.end(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

ArchiverRun BackupJournal::backUp(const Archiver::ProgressCallback &progress) const
{
    return ArchiverRun::in(root(), BackUpCommand, progress);
}

bool BackupJournal::writeFile(const QString &root, const QString &relative, const QByteArray &data)
{
    const QString path = QDir(root).filePath(relative);
    // mkpath also succeeds for a folder that exists, so files directly in the root pass through
    // here as well.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    // QSaveFile puts the data under the real name only at commit(); a short write stops before
    // that and leaves no partial file.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace Quillory
