#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestAtomicFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesAndKeepsPermissions();
    void partWrittenAgainShorter();
    void refusals_data();
    void refusals();
    void lastLook_data();
    void lastLook();
};

namespace {

// What stands at the path in place of a file that may be replaced.
enum class Blocker { ReadOnlyFile, Folder, MissingFolder };

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : "<missing>"_ba;
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

void TestAtomicFile::replacesAndKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"entry.TXT"_s);
    QVERIFY(AtomicFile::write(path, "first"));
    QCOMPARE(contents(path), "first"_ba);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    QVERIFY(AtomicFile::write(path, "second, longer"));
    QCOMPARE(contents(path), "second, longer"_ba);
    // The "user" bits repeat the owner's for the file's owner; compare the rest.
    QCOMPARE(QFile::permissions(path) & ~QFileDevice::Permissions(0x0F00), mode);
    QVERIFY(AtomicFile::write(path, QByteArrayView()));
    QCOMPARE(contents(path), QByteArray());
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"entry.TXT"_s});
}

// A writer that goes back, writes a part again shorter and cuts the rest
// (the archive's header and data of a member that did not pack) gets
// exactly those bytes in place of the old file.
void TestAtomicFile::partWrittenAgainShorter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quillory.lzh"_s);
    put(path, "the old archive");
    AtomicFile file(path);
    QVERIFY(file.open());
    QIODevice *out = file.device();
    QCOMPARE(out->write("head:packed-long-data"), qint64(21));
    QVERIFY(out->seek(5));
    QCOMPARE(out->write("raw"), qint64(3));
    QVERIFY(file.resize(out->pos()));
    QCOMPARE(out->write("|next"), qint64(5));
    QCOMPARE(contents(path), "the old archive"_ba);
    QVERIFY(file.commit());
    QCOMPARE(contents(path), "head:raw|next"_ba);
}

void TestAtomicFile::refusals_data()
{
    QTest::addColumn<Blocker>("blocker");
    QTest::newRow("read-only file") << Blocker::ReadOnlyFile;
    QTest::newRow("a folder") << Blocker::Folder;
    QTest::newRow("missing folder") << Blocker::MissingFolder;
}

void TestAtomicFile::refusals()
{
    QFETCH(Blocker, blocker);
    QTemporaryDir dir;
    QString path = dir.filePath(u"entry.TXT"_s);
    switch (blocker) {
    case Blocker::ReadOnlyFile:
        put(path, "old");
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        break;
    case Blocker::Folder:
        QVERIFY(QDir(dir.path()).mkdir(u"entry.TXT"_s));
        break;
    case Blocker::MissingFolder:
        path = dir.filePath(u"no/entry.TXT"_s);
        break;
    default:
        QFAIL("a blocker this test does not know");
    }
    QString why;
    QVERIFY(!AtomicFile::write(path, "new", &why));
    QVERIFY(!why.isEmpty());
    if (blocker == Blocker::ReadOnlyFile)
        QCOMPARE(contents(path), "old"_ba);
    if (blocker == Blocker::Folder)
        QVERIFY(QFileInfo(path).isDir());
}

void TestAtomicFile::lastLook_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<AtomicFile::Outcome>("outcome");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("still wanted") << true << AtomicFile::Outcome::Written << "new bytes"_ba;
    QTest::newRow("declined") << false << AtomicFile::Outcome::Declined << "old"_ba;
}

void TestAtomicFile::lastLook()
{
    QFETCH(bool, wanted);
    QFETCH(AtomicFile::Outcome, outcome);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"entry.TXT"_s);
    put(path, "old");
    // The look comes before the replace, and only once.
    QList<QByteArray> atTheLook;
    const AtomicFile::Outcome got = AtomicFile::writeIf(path, "new bytes", [&] {
        atTheLook.append(contents(path));
        return wanted;
    });
    QCOMPARE(got, outcome);
    QCOMPARE(atTheLook, QList<QByteArray>{"old"_ba});
    QCOMPARE(contents(path), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"entry.TXT"_s});
}

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
