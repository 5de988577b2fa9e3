#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTest>

#include <cstdio>

namespace Quillory {

// What other programs do to the journal's files while Quillory has them
// open: a sync tool writes a new file and renames it over the old one,
// often with an older modification time; an editor writes in place.
namespace OtherProgram {

inline void replaceByRename(const QString &path, const QByteArray &bytes, qint64 ageSeconds = 3600)
{
    const QString temporary = path + QStringLiteral(".syncthing-tmp");
    {
        QFile f(temporary);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    QCOMPARE(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

inline void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Only the modification time changes.
inline void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
}

} // namespace OtherProgram

} // namespace Quillory
