#pragma once

#include "tests/support/ReaderCheck.h"
#include "tests/unit/archive/ArchiverRun.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace Quillory {

// A journal folder for the back-up tests: settings, index and program
// file, entries in the working folder and in M月 and Y年/M月, a name code
// page 932 cannot hold, and files the patterns leave out.
class BackupJournal final
{
public:
    static const QString BackUpCommand; // the command the File menu runs
    static const QString ArchiveName;

    BackupJournal();

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const;
    QString archive() const { return path(ArchiveName); }

    // relative path -> content of every file the back-up must take
    QMap<QString, QByteArray> taken;

    QList<ReaderCheck::File> files() const;
    ArchiverRun backUp(const Archiver::ProgressCallback &progress = {}) const;

    // Creates the folders on the way.
    static bool writeFile(const QString &root, const QString &relative, const QByteArray &data);

private:
    QTemporaryDir m_dir;
};

} // namespace Quillory
