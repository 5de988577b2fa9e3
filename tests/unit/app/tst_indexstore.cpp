// The index file changed by another program while the tree is open: the
// other version is kept beside it before the tree is written, once.

#include "app/core/IndexStore.h"
#include "app/core/TreeNodes.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"
#include "tests/support/EnumNames.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

QByteArray sj(const QString &text)
{
    return Cp932::encode(text).value();
}

const QByteArray Read = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s);
const QByteArray Theirs = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n\t\t21日\r\n"_s);

// What another program did to the index file while the tree was open.
enum class Change { None, SameBytes, OtherBytes, Deleted };

} // namespace

namespace Quillory {

// The status sits in a plain struct, where Q_ENUM cannot go.
char *toString(TreeNodes::FileRead::Status status)
{
    using R = TreeNodes::FileRead;
    return enumName(status, {{R::Whole, "Whole"}, {R::NoFile, "NoFile"}, {R::Problem, "Problem"}});
}

} // namespace Quillory

class TestIndexStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadSaysWhatItRead_data();
    void loadSaysWhatItRead();
    void keepsAnotherProgramsVersion_data();
    void keepsAnotherProgramsVersion();
    void linkGivesWayToTheFile_data();
    void linkGivesWayToTheFile();
};

void TestIndexStore::loadSaysWhatItRead_data()
{
    QTest::addColumn<QByteArray>("file"); // the index file's bytes; null: no file
    QTest::addColumn<TreeNodes::FileRead::Status>("status");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("nodes"); // in the tree afterwards
    QTest::addColumn<bool>("wholeFileRead");

    QTest::newRow("whole file") << Read << TreeNodes::FileRead::Whole << QString() << 3 << true;
    QTest::newRow("no file: a new journal") << QByteArray() << TreeNodes::FileRead::NoFile << QString() << 0 << true;
    QTest::newRow("a line too deep: what came before kept")
        << sj(u"2000年\r\n\t11月\r\n\t\t\t20日\r\n"_s) << TreeNodes::FileRead::Problem
        << u"アイテム \"20日\" の階層 (3) が不正です"_s << 2 << false;
}

void TestIndexStore::loadSaysWhatItRead()
{
    QFETCH(QByteArray, file);
    QFETCH(TreeNodes::FileRead::Status, status);
    QFETCH(QString, problem);
    QFETCH(int, nodes);
    QFETCH(bool, wholeFileRead);
    JournalFolder journal;
    if (!file.isNull())
        journal.write(u"Quillory.qix"_s, file);
    TreeNodes tree;
    const TreeNodes::FileRead read = IndexStore::load(tree);
    QCOMPARE(read.status, status);
    QCOMPARE(read.problem, problem);
    int count = 0;
    tree.forEach([&count](TreeNode *) { ++count; });
    QCOMPARE(count, nodes);
    QCOMPARE(tree.wholeFileRead(), wholeFileRead);
}

void TestIndexStore::keepsAnotherProgramsVersion_data()
{
    QTest::addColumn<bool>("existed"); // an index file was there to load
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("damagedCopyThere"); // Quillory-1.qix is taken already
    QTest::addColumn<QString>("kept"); // the copy's name; empty: none

    QTest::newRow("untouched") << true << Change::None << false << u""_s;
    QTest::newRow("rewritten with the same bytes") << true << Change::SameBytes << false << u""_s;
    QTest::newRow("changed") << true << Change::OtherBytes << false << u"Quillory-1.qix"_s;
    QTest::newRow("changed, first name taken") << true << Change::OtherBytes << true << u"Quillory-2.qix"_s;
    QTest::newRow("deleted") << true << Change::Deleted << false << u""_s;
    QTest::newRow("made where there was none") << false << Change::OtherBytes << false << u"Quillory-1.qix"_s;
}

void TestIndexStore::keepsAnotherProgramsVersion()
{
    QFETCH(bool, existed);
    QFETCH(Change, change);
    QFETCH(bool, damagedCopyThere);
    QFETCH(QString, kept);
    JournalFolder journal;
    if (existed)
        journal.write(u"Quillory.qix"_s, Read);
    if (damagedCopyThere)
        journal.write(u"Quillory-1.qix"_s, "an older copy"_ba);
    TreeNodes nodes;
    if (existed)
        IndexStore::load(nodes);
    // This run's own change, which the file must get.
    nodes.add(nodes.roots().empty() ? nodes.add(nullptr, sj(u"2000年"_s)) : nodes.roots().front().get(), sj(u"12月"_s));
    const QByteArray mine = nodes.toBytes();

    switch (change) {
    case Change::None:
        break;
    case Change::SameBytes:
        OtherProgram::replaceByRename(journal.path(u"Quillory.qix"_s), Read);
        break;
    case Change::OtherBytes:
        OtherProgram::replaceByRename(journal.path(u"Quillory.qix"_s), Theirs);
        break;
    case Change::Deleted:
        QVERIFY(QFile::remove(journal.path(u"Quillory.qix"_s)));
        break;
    default:
        QFAIL("a change this test does not know");
    }

    QCOMPARE(IndexStore::save(nodes), kept);
    QCOMPARE(journal.read(u"Quillory.qix"_s), mine);
    if (!kept.isEmpty())
        QCOMPARE(journal.read(kept), Theirs);
    if (damagedCopyThere)
        QCOMPARE(journal.read(u"Quillory-1.qix"_s), "an older copy"_ba);
    // Kept once: the next save finds the file as this one wrote it.
    QCOMPARE(IndexStore::save(nodes), QString());
    QStringList files{u"Quillory.qix"_s};
    if (damagedCopyThere)
        files.append(u"Quillory-1.qix"_s);
    if (!kept.isEmpty())
        files.append(kept);
    files.sort();
    QCOMPARE(QDir(journal.path(u"."_s)).entryList({u"Quillory*.qix"_s}, QDir::Files, QDir::Name), files);
}

void TestIndexStore::linkGivesWayToTheFile_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<bool>("beforeLoad"); // false: another program put the link there while the tree was open
    QTest::newRow("link to an index elsewhere") << false << true;
    QTest::newRow("dangling link") << true << true;
    QTest::newRow("link put there while open") << false << false;
}

// An index file that is a link is neither read nor written through, nor
// kept as another program's version: the close puts the tree's own file in
// its place and says so with the close's other messages.
void TestIndexStore::linkGivesWayToTheFile()
{
    QFETCH(bool, dangling);
    QFETCH(bool, beforeLoad);
    JournalFolder journal;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"index.qix"_s);
    if (!dangling) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Theirs);
    }
    const QByteArray name = QFile::encodeName(journal.path(u"Quillory.qix"_s));
    const auto putLink = [&] { QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0); };
    if (beforeLoad)
        putLink();
    else
        journal.write(u"Quillory.qix"_s, Read);

    TreeNodes nodes;
    const TreeNodes::FileRead read = IndexStore::load(nodes);
    QCOMPARE(read.status, beforeLoad ? TreeNodes::FileRead::NoFile : TreeNodes::FileRead::Whole);
    if (!beforeLoad) {
        QVERIFY(QFile::remove(journal.path(u"Quillory.qix"_s)));
        putLink();
    }
    nodes.add(nullptr, sj(u"2001年"_s));
    const QByteArray mine = nodes.toBytes();

    ErrorBox::Collect told;
    QCOMPARE(IndexStore::save(nodes), QString());
    QCOMPARE(IndexStore::save(nodes), QString());
    QCOMPARE(told.messages(), QStringList{u"Quillory.qix はシンボリックリンクでした。リンク先には書き込まず、"
                                          u"リンクをファイルに置き換えました."_s});
    told.showTogether();
    QVERIFY(!QFileInfo(journal.path(u"Quillory.qix"_s)).isSymLink());
    QCOMPARE(journal.read(u"Quillory.qix"_s), mine);
    if (dangling) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Theirs);
    }
    QCOMPARE(QDir(journal.path(u"."_s)).entryList({u"Quillory*"_s}, QDir::AllEntries | QDir::System),
             QStringList{u"Quillory.qix"_s});
}

QTEST_GUILESS_MAIN(TestIndexStore)
#include "tst_indexstore.moc"
