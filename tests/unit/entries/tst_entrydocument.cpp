// An open entry beside other programs, without a window: files changed,
// replaced, deleted or made by another program while the entry is open,
// changes on other lines merged with the unsaved text, the choice offered
// when they collide, UTF-8 files from other editors and sync tools'
// conflict files.

#include "entries/core/EntryDocument.h"
#include "entries/core/EntryEditor.h"
#include "entries/core/EntryText.h"
#include "entries/core/KeptVersions.h"
#include "entries/core/RecoveryCheck.h"
#include "entries/core/RecoveryCopy.h"
#include "entries/core/RecoveryStore.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;

// The bytes a text has in the journal's files.
QByteArray sj(const QString &text)
{
    return Cp932::encode(text).value();
}

const QByteArray Title = sj(u"2000年11月20日"_s);

// The editor's part as the window's editor plays it: it holds the text and
// whether it is modified, and tells the document of every change. Reloads
// are counted: each is one step that undo takes back.
class Editor final : public EntryEditor
{
public:
    void attach(EntryDocument *document) { m_document = document; }

    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        m_document->textChanged();
    }
    void reload(const QString &text) override
    {
        ++reloads;
        beforeReloads.append(m_text);
        m_text = text;
        setModified(true);
        m_document->textChanged();
    }
    bool modified() const override { return m_modified; }
    void setModified(bool modified) override
    {
        if (modified == m_modified)
            return;
        m_modified = modified;
        m_document->modificationChanged(modified);
    }

    // Typing at the end of the text, as a person does.
    void type(const QString &more) { retype(m_text + more); }
    // The same in the rows that type.
    void typeIf(bool typed, const QString &more)
    {
        if (typed)
            type(more);
    }
    // The whole text replaced by typing.
    void retype(const QString &text)
    {
        m_text = text;
        setModified(true);
        m_document->textChanged();
    }

    int reloads = 0;
    // What undo of each reload brings back.
    QStringList beforeReloads;

private:
    EntryDocument *m_document = nullptr;
    QString m_text;
    bool m_modified = false;
};

// An entry opened as its window opens it, with what the window shows of it.
// A file at name is written with bytes first, when a name is given.
struct Entry
{
    Entry(const JournalFolder &journal, const QString &name, const QByteArray &bytes, const QByteArray &title = Title)
        : document(journal.root(), title, editor)
    {
        if (!name.isEmpty())
            journal.write(name, bytes);
        editor.attach(&document);
        QObject::connect(&document, &EntryDocument::noticeChanged, [this](const QString &text, bool fading) {
            notice = text;
            fades = fading;
        });
        QObject::connect(&document, &EntryDocument::choiceOffered, [this](const QString &path) { offeredFor = path; });
        QObject::connect(&document, &EntryDocument::madeReadOnly,
                         [this](const QString &why, EntryDocument::ReasonShown) { reason = why; });
        QObject::connect(&document, &EntryDocument::saved, [this](const QString &path, const QByteArray &bytes) {
            savedPaths.append(path);
            savedBytes.append(bytes);
        });
        document.open();
    }
    explicit Entry(const JournalFolder &journal)
        : Entry(journal, QString(), QByteArray())
    {
    }

    Editor editor;
    EntryDocument document;
    QString notice;
    bool fades = false;
    QString offeredFor;
    std::optional<QString> reason;
    QStringList savedPaths;
    QByteArrayList savedBytes;
};

// The copies kept beside an entry.
QStringList sideCopies(const JournalFolder &journal, const QString &folder = u"."_s)
{
    return QDir(journal.path(folder)).entryList({u"* (ディスク上の版 *).TXT"_s}, QDir::Files);
}

// A column "typed": whether the text holds typing of its own when another
// program acts, one row each.
void addTypedRows(const char *untyped)
{
    QTest::addColumn<bool>("typed");
    QTest::newRow(untyped) << false;
    QTest::newRow("unsaved typing") << true;
}

std::optional<RecoveryCopy> recoveryCopyAt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return RecoveryCopy::fromBytes(file.readAll());
}

} // namespace

class TestEntryDocument final : public QObject
{
    Q_OBJECT

public:
    // What another program does to the entry's file.
    enum class Change { ReplaceByRename, WriteInPlace, Touch };
    Q_ENUM(Change)
    // Who looks at the file first: the watch, a close (a save that may
    // ask) or the program's end (a save that cannot).
    enum class Look { Watch, Close, End, CtrlS };
    Q_ENUM(Look)
    // What is done with the choice offered.
    enum class Answer { KeepOwn, TakeDisk, CloseWithoutDeciding, EndWithoutDeciding, Difference };
    Q_ENUM(Answer)
    // What a file a title names is.
    enum class Kind { ConflictCopy, Entry };
    Q_ENUM(Kind)

private Q_SLOTS:
    void unsavedStateIsSaidOncePerChange();
    void untouchedTextTakesTheNewVersion_data();
    void untouchedTextTakesTheNewVersion();
    void sameContentRaisesNothing_data();
    void sameContentRaisesNothing();
    void unsavedTextIsOfferedAChoice_data();
    void unsavedTextIsOfferedAChoice();
    void saveLooksRightBeforeWriting();
    void changesOnOtherLinesAreMerged_data();
    void changesOnOtherLinesAreMerged();
    void collidingChangesKeepTheChoice_data();
    void collidingChangesKeepTheChoice();
    void changesAlreadyInTheNewVersion();
    void mergeStartsFromTheLastVersionKnown_data();
    void mergeStartsFromTheLastVersionKnown();
    void deletedOutsideKeepsTheText_data();
    void deletedOutsideKeepsTheText();
    void deletedThenMadeAgain_data();
    void deletedThenMadeAgain();
    void fileMadeForANewEntry_data();
    void fileMadeForANewEntry();
    void utf8FromAnotherEditor_data();
    void utf8FromAnotherEditor();
    void charactersTheJournalCannotHold_data();
    void charactersTheJournalCannotHold();
    void conflictCopiesAreNeverEntries_data();
    void conflictCopiesAreNeverEntries();
    void byteNamedFileIsShownNotDoubled_data();
    void byteNamedFileIsShownNotDoubled();
    void saveNowSavesAndSays_data();
    void saveNowSavesAndSays();
    void linkGivesWayToTheEntryFile_data();
    void linkGivesWayToTheEntryFile();

private:
    static void change(const JournalFolder &journal, const QString &name, Change how, const QByteArray &bytes);
};

void TestEntryDocument::change(const JournalFolder &journal, const QString &name, Change how, const QByteArray &bytes)
{
    switch (how) {
    case Change::ReplaceByRename:
        OtherProgram::replaceByRename(journal.path(name), bytes);
        return;
    case Change::WriteInPlace:
        OtherProgram::writeInPlace(journal.path(name), bytes);
        return;
    case Change::Touch:
        OtherProgram::touch(journal.path(name));
        return;
    default:
        QFAIL("a change the test does not know");
    }
}

void TestEntryDocument::untouchedTextTakesTheNewVersion_data()
{
    QTest::addColumn<Change>("how");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("replaced by rename, older time")
        << Change::ReplaceByRename << sj(u"雨のち晴れ\r\n"_s) << u"雨のち晴れ\n"_s << false;
    QTest::newRow("written in place") << Change::WriteInPlace << sj(u"雨のち晴れ\r\n"_s) << u"雨のち晴れ\n"_s << false;
    QTest::newRow("UTF-8 from another editor")
        << Change::ReplaceByRename << u"雨のち晴れ\n"_s.toUtf8() << u"雨のち晴れ\n"_s << true;
}

void TestEntryDocument::untouchedTextTakesTheNewVersion()
{
    QFETCH(Change, how);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    JournalFolder journal;
    Entry entry(journal, InMonth, sj(u"晴れ\r\n"_s));
    QCOMPARE(entry.editor.text(), u"晴れ\n"_s);

    change(journal, InMonth, how, bytes);
    // The watch notices by itself.
    QTRY_COMPARE_WITH_TIMEOUT(entry.editor.text(), text, 5000);
    // In one step that undo takes back.
    QCOMPARE(entry.editor.reloads, 1);
    QVERIFY(!entry.editor.modified());
    QCOMPARE(entry.document.encoding() == EntryEncoding::Utf8, utf8);
    QVERIFY(entry.notice.contains(InMonth));
    QVERIFY(!entry.document.hasChoice());

    // The notice goes with the next change; typing goes on from there.
    QVERIFY(entry.fades);
    entry.editor.type(u"!"_s);
    QCOMPARE(entry.notice, QString());
    QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    const QByteArray saved = sj(text + u"!"_s).replace("\n", "\r\n");
    QCOMPARE(journal.read(InMonth), saved);
    // The save is told with the bytes it wrote.
    QCOMPARE(entry.savedPaths, QStringList{InMonth});
    QCOMPARE(entry.savedBytes, QByteArrayList{saved});
    QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::sameContentRaisesNothing_data()
{
    QTest::addColumn<Change>("how");
    QTest::addColumn<bool>("typed");
    for (const bool typed : {false, true}) {
        const char *with = typed ? ", unsaved typing" : "";
        QTest::addRow("same bytes by rename, older time%s", with) << Change::ReplaceByRename << typed;
        QTest::addRow("same bytes in place%s", with) << Change::WriteInPlace << typed;
        QTest::addRow("only the time%s", with) << Change::Touch << typed;
    }
}

void TestEntryDocument::sameContentRaisesNothing()
{
    QFETCH(Change, how);
    QFETCH(bool, typed);
    JournalFolder journal;
    Entry entry(journal, Day, "morning\r\n"_ba);
    entry.editor.typeIf(typed, u"evening"_s);
    const QString shown = entry.editor.text();

    change(journal, Day, how, "morning\r\n"_ba);
    QTest::qWait(600); // the watch settles and looks
    entry.document.checkDisk();

    QCOMPARE(entry.editor.text(), shown);
    QCOMPARE(entry.editor.modified(), typed);
    QCOMPARE(entry.editor.reloads, 0);
    QCOMPARE(entry.notice, QString());
    QVERIFY(!entry.document.hasChoice());
    QCOMPARE(entry.document.isUnsaved(), typed);
    if (typed)
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    QCOMPARE(journal.read(Day), typed ? "morning\r\nevening"_ba : "morning\r\n"_ba);
    QVERIFY(sideCopies(journal).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::unsavedTextIsOfferedAChoice_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("keep the editor's text") << Answer::KeepOwn;
    QTest::newRow("take the version on disk") << Answer::TakeDisk;
    QTest::newRow("close without deciding") << Answer::CloseWithoutDeciding;
    QTest::newRow("program ends without deciding") << Answer::EndWithoutDeciding;
    QTest::newRow("show the difference") << Answer::Difference;
}

void TestEntryDocument::unsavedTextIsOfferedAChoice()
{
    QFETCH(Answer, answer);
    const QByteArray theirs = "morning\r\ntheirs\r\n"_ba;
    JournalFolder journal;
    Entry entry(journal, InMonth, "morning\r\n"_ba);
    entry.editor.type(u"mine"_s);
    OtherProgram::replaceByRename(journal.path(InMonth), theirs);
    QTRY_VERIFY_WITH_TIMEOUT(entry.document.hasChoice(), 5000);
    // Nothing was decided for the person: the editor keeps its text.
    QCOMPARE(entry.editor.text(), u"morning\nmine"_s);
    QVERIFY(entry.editor.modified());
    QCOMPARE(entry.offeredFor, InMonth);
    QCOMPARE(journal.read(InMonth), theirs);

    switch (answer) {
    case Answer::KeepOwn: {
        entry.document.keepOwnVersion();
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), theirs);
        QVERIFY(entry.notice.contains(side[0]));
        QVERIFY(!entry.document.hasChoice());
        QVERIFY(entry.editor.modified());
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), theirs);
        break;
    }
    case Answer::TakeDisk: {
        entry.document.takeDiskVersion();
        QCOMPARE(entry.editor.text(), u"morning\ntheirs\n"_s);
        // Undo brings the editor's text back.
        QCOMPARE(entry.editor.reloads, 1);
        QVERIFY(!entry.editor.modified());
        QVERIFY(!entry.document.hasChoice());
        // The editor's own text is kept aside, and the notice says how to
        // get it back and for how long, never the program's own file.
        const RecoveryStore store(journal.root());
        const QStringList kept = QDir(store.discardedFolder()).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(!entry.notice.contains(kept[0]));
        QVERIFY(!entry.notice.contains(u'/'));
        QVERIFY(entry.notice.contains(u"Ctrl+Z"_s));
        QVERIFY(entry.notice.contains(u"%1 日間"_s.arg(RecoveryStore::KeepDiscardedDays)));
        const QList<KeptVersion> versions = entry.document.keptVersions();
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0].kind, KeptVersion::Kind::Discarded);
        QCOMPARE(KeptVersions::text(versions[0]), u"morning\nmine"_s);
        const std::optional<RecoveryCopy> copy = recoveryCopyAt(store.discardedFolder() + u'/' + kept[0]);
        QVERIFY(copy);
        QCOMPARE(copy->text, u"morning\nmine"_s);
        QVERIFY(!entry.document.isUnsaved());
        QCOMPARE(journal.read(InMonth), theirs);
        QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
        break;
    }
    case Answer::Difference:
        // The final line break theirs has is no line of its own.
        QCOMPARE(LineDiff::toText(entry.document.difference()), u"  morning\n- theirs\n+ mine\n"_s);
        QCOMPARE(entry.document.offeredPath(), InMonth);
        QVERIFY(entry.document.hasChoice()); // looking decides nothing
        break;
    case Answer::CloseWithoutDeciding:
        QVERIFY(!entry.document.save(EntryDocument::OnConflict::Ask));
        QVERIFY(entry.document.hasChoice());
        QCOMPARE(journal.read(InMonth), theirs);
        entry.document.keepOwnVersion();
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
        break;
    case Answer::EndWithoutDeciding: {
        QVERIFY(entry.document.save(EntryDocument::OnConflict::KeepBoth));
        // Both versions are kept, and the person hears the copy's name.
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), theirs);
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
        QCOMPARE(journal.errors.size(), 1);
        QVERIFY(journal.errors[0].contains(side[0]));
        return;
    }
    default:
        QFAIL("an answer the test does not know");
    }
    QVERIFY(journal.errors.isEmpty());
}

// Between two looks of the watch, the save itself looks once more.
void TestEntryDocument::saveLooksRightBeforeWriting()
{
    JournalFolder journal;
    Entry entry(journal, Day, "morning"_ba);
    entry.editor.type(u" mine"_s);
    OtherProgram::replaceByRename(journal.path(Day), "theirs"_ba);
    QVERIFY(!entry.document.save(EntryDocument::OnConflict::Ask));
    QVERIFY(entry.document.hasChoice());
    QCOMPARE(entry.offeredFor, Day);
    QCOMPARE(journal.read(Day), "theirs"_ba);
    QCOMPARE(entry.editor.text(), u"morning mine"_s);
    QVERIFY(entry.editor.modified());
    QVERIFY(entry.savedPaths.isEmpty());
}

// The file's lines as an entry file holds them: code page 932, CR LF.
QByteArray fileOf(const QString &text)
{
    QString crlf = text;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    return sj(crlf);
}

const QString Five = u"朝は晴れ\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る"_s;

void TestEntryDocument::changesOnOtherLinesAreMerged_data()
{
    QTest::addColumn<Look>("first"); // who finds the other program's version
    QTest::addColumn<QString>("mine"); // the editor's text, typed over Five
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QString>("merged");
    const QString mine = u"朝は快晴\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る"_s;
    const QByteArray theirs = fileOf(u"朝は晴れ\n昼は曇り\n夕方から雨\n夜は映画を観た\n寝る"_s);
    const QString merged = u"朝は快晴\n昼は曇り\n夕方から雨\n夜は映画を観た\n寝る"_s;
    QTest::newRow("seen by the watch") << Look::Watch << mine << theirs << merged;
    QTest::newRow("found by Ctrl+S") << Look::CtrlS << mine << theirs << merged;
    QTest::newRow("found at the close") << Look::Close << mine << theirs << merged;
    QTest::newRow("found at the program's end") << Look::End << mine << theirs << merged;
    QTest::newRow("lines added at the start and the end, seen by the watch")
        << Look::Watch << u"起きた\n"_s + Five << fileOf(Five + u"\nおやすみ"_s)
        << u"起きた\n"_s + Five + u"\nおやすみ"_s;
    QTest::newRow("UTF-8 from another editor, seen by the watch")
        << Look::Watch << mine << u"朝は晴れ\n昼は曇り\n夕方から雨\n夜は映画を観た\n寝る"_s.toUtf8() << merged;
    QTest::newRow("UTF-8 from another editor, found at the close")
        << Look::Close << mine << u"朝は晴れ\n昼は曇り\n夕方から雨\n夜は映画を観た\n寝る"_s.toUtf8() << merged;
}

// Another program's changes on other lines than the editor's are taken
// beside them, as one step that undo takes back; the text stays unsaved
// until the window saves it, and no side copy is needed.
void TestEntryDocument::changesOnOtherLinesAreMerged()
{
    QFETCH(Look, first);
    QFETCH(QString, mine);
    QFETCH(QByteArray, theirs);
    QFETCH(QString, merged);
    JournalFolder journal;
    Entry entry(journal, InMonth, fileOf(Five));
    entry.editor.retype(mine);
    QVERIFY(entry.document.keepRecoveryCopy());
    OtherProgram::replaceByRename(journal.path(InMonth), theirs);

    switch (first) {
    case Look::Watch:
        QTRY_COMPARE_WITH_TIMEOUT(entry.editor.text(), merged, 5000);
        QVERIFY(entry.notice.contains(InMonth));
        QVERIFY(entry.notice.contains(u"両方を合わせました"_s));
        QVERIFY(entry.notice.contains(u"Ctrl+Z"_s));
        // It stays while the person types on.
        QVERIFY(!entry.fades);
        entry.editor.type(QString());
        QVERIFY(!entry.notice.isEmpty());
        break;
    case Look::CtrlS:
        QVERIFY(entry.document.saveNow());
        QVERIFY(entry.notice.contains(u"両方を合わせて保存しました"_s));
        QVERIFY(entry.notice.contains(u"Ctrl+Z"_s));
        break;
    case Look::Close:
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        break;
    case Look::End:
        QVERIFY(entry.document.save(EntryDocument::OnConflict::KeepBoth));
        break;
    default:
        QFAIL("a look the test does not know");
    }
    QCOMPARE(entry.editor.text(), merged);
    QVERIFY(!entry.document.hasChoice());
    QVERIFY(entry.offeredFor.isEmpty());
    // One step, and undo brings back exactly the text before it.
    QCOMPARE(entry.editor.reloads, 1);
    QCOMPARE(entry.editor.beforeReloads, QStringList{mine});
    if (first == Look::Watch) {
        QVERIFY(entry.editor.modified());
        QVERIFY(entry.document.isUnsaved());
        QCOMPARE(journal.read(InMonth), theirs);
        // The recovery copy follows the merged text.
        QVERIFY(entry.document.keepRecoveryCopy());
        const std::optional<RecoveryCopy> copy = recoveryCopyAt(entry.document.recoveryCopyPath());
        QVERIFY(copy);
        QCOMPARE(copy->text, merged);
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    }
    QVERIFY(!entry.document.isUnsaved());
    QCOMPARE(journal.read(InMonth), fileOf(merged));
    QCOMPARE(entry.savedBytes, QByteArrayList{fileOf(merged)});
    QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::collidingChangesKeepTheChoice_data()
{
    QTest::addColumn<Look>("first");
    QTest::addColumn<QByteArray>("start"); // the file when the entry opens; none when empty
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QByteArray>("theirs");
    const QByteArray five = fileOf(Five);
    const QString firstLine = u"朝は快晴\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る"_s;
    const QByteArray secondLine = fileOf(u"朝は晴れ\n昼は晴れ\n夕方から雨\n夜は本を読んだ\n寝る"_s);
    for (const Look look : {Look::Watch, Look::Close, Look::End}) {
        const char *by = look == Look::Watch ? "watch" : look == Look::Close ? "close" : "program's end";
        QTest::addRow("same line, %s", by)
            << look << five << firstLine << fileOf(u"朝は雨\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る"_s);
        // With no line between the two changes the order of the lines is
        // not known: the person decides.
        QTest::addRow("adjacent lines, %s", by) << look << five << firstLine << secondLine;
        QTest::addRow("a new day's file both wrote, %s", by) << look << QByteArray() << u"mine"_s << "theirs"_ba;
        // Control characters in most of it: a picture or other data, never
        // merged into the text even where its lines are others.
        QTest::addRow("no text on disk, %s", by)
            << look << five << firstLine << (Five + u"\n"_s + QString(40, QChar(0x85))).toUtf8();
    }
    // Merged, the text would hold characters the file cannot: a save
    // waits for the person (or keeps the other version beside).
    const QByteArray emoji = (u"朝は晴れ\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る😀"_s).toUtf8();
    QTest::newRow("merge the file cannot hold, close") << Look::Close << five << firstLine << emoji;
    QTest::newRow("merge the file cannot hold, program's end") << Look::End << five << firstLine << emoji;
}

// Changes that collide keep what the window did before merges: the choice
// is offered, the close waits for it, the program's end keeps both.
void TestEntryDocument::collidingChangesKeepTheChoice()
{
    QFETCH(Look, first);
    QFETCH(QByteArray, start);
    QFETCH(QString, mine);
    QFETCH(QByteArray, theirs);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    Entry entry(journal, start.isEmpty() ? QString() : InMonth, start);
    entry.editor.retype(mine);
    OtherProgram::replaceByRename(journal.path(InMonth), theirs);

    switch (first) {
    case Look::Watch:
        QTRY_VERIFY_WITH_TIMEOUT(entry.document.hasChoice(), 5000);
        QCOMPARE(entry.offeredFor, InMonth);
        QCOMPARE(journal.read(InMonth), theirs);
        break;
    case Look::Close:
        QVERIFY(!entry.document.save(EntryDocument::OnConflict::Ask));
        QVERIFY(entry.document.hasChoice());
        QCOMPARE(journal.read(InMonth), theirs);
        break;
    case Look::End: {
        QVERIFY(entry.document.save(EntryDocument::OnConflict::KeepBoth));
        QCOMPARE(journal.read(InMonth), EntryText::toFile(mine).value());
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), theirs);
        QCOMPARE(journal.errors.size(), 1);
        break;
    }
    default:
        QFAIL("a look the test does not know");
    }
    QCOMPARE(entry.editor.text(), mine);
    QCOMPARE(entry.editor.reloads, 0);
    if (first != Look::End) {
        QVERIFY(entry.document.isUnsaved());
        QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
        QVERIFY(journal.errors.isEmpty());
    }
}

// The editor's changes are all in the new version already (the same line
// typed on another machine): it is taken as an untouched text takes it.
void TestEntryDocument::changesAlreadyInTheNewVersion()
{
    JournalFolder journal;
    Entry entry(journal, Day, fileOf(Five));
    const QString mine = u"朝は快晴\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る"_s;
    const QString theirs = u"朝は快晴\n昼は曇り\n夕方から雨\n夜は本を読んだ\n寝る\nおやすみ"_s;
    entry.editor.retype(mine);
    OtherProgram::replaceByRename(journal.path(Day), fileOf(theirs));
    entry.document.checkDisk();
    QCOMPARE(entry.editor.text(), theirs);
    QCOMPARE(entry.editor.beforeReloads, QStringList{mine});
    QVERIFY(!entry.editor.modified());
    QVERIFY(!entry.document.hasChoice());
    QVERIFY(entry.notice.contains(u"読み込み直しました"_s));
    QCOMPARE(journal.read(Day), fileOf(theirs));
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::mergeStartsFromTheLastVersionKnown_data()
{
    QTest::addColumn<Answer>("before"); // what made the version known last
    QTest::newRow("the window's own save") << Answer::TakeDisk;
    QTest::newRow("the window's text kept over another version") << Answer::KeepOwn;
}

// What the editor's changes are merged against moves with the file: to
// what a save wrote, and to the other version the person kept theirs over.
void TestEntryDocument::mergeStartsFromTheLastVersionKnown()
{
    QFETCH(Answer, before);
    JournalFolder journal;
    Entry entry(journal, Day, "a\r\nb\r\nc\r\nd\r\ne"_ba);
    entry.editor.retype(u"A\nb\nc\nd\ne"_s);
    QString merged;
    switch (before) {
    case Answer::TakeDisk:
        // Saved: the other program then puts the first line back as it
        // was, which is a change of its own against the saved version.
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        entry.editor.retype(u"A\nb\nc\nd\nE"_s);
        OtherProgram::replaceByRename(journal.path(Day), "a\r\nb\r\nc\r\nd\r\ne"_ba);
        merged = u"a\nb\nc\nd\nE"_s;
        break;
    case Answer::KeepOwn:
        // A change next to the editor's: kept over. A later change far
        // from both merges against the version kept over.
        OtherProgram::replaceByRename(journal.path(Day), "a\r\nB\r\nc\r\nd\r\ne"_ba);
        entry.document.checkDisk();
        QVERIFY(entry.document.hasChoice());
        entry.document.keepOwnVersion();
        OtherProgram::replaceByRename(journal.path(Day), "a\r\nB\r\nc\r\nd\r\nE"_ba);
        merged = u"A\nb\nc\nd\nE"_s;
        break;
    default:
        QFAIL("an answer the test does not know");
    }
    entry.document.checkDisk();
    QVERIFY(!entry.document.hasChoice());
    QCOMPARE(entry.editor.text(), merged);
    QVERIFY(entry.document.isUnsaved());
    QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    QCOMPARE(journal.read(Day), EntryText::toFile(merged).value());
}

void TestEntryDocument::deletedOutsideKeepsTheText_data()
{
    addTypedRows("no unsaved changes");
}

void TestEntryDocument::deletedOutsideKeepsTheText()
{
    QFETCH(bool, typed);
    JournalFolder journal;
    Entry entry(journal, InMonth, "kept\r\n"_ba);
    entry.editor.typeIf(typed, u"more"_s);
    const QString text = entry.editor.text();
    QVERIFY(QFile::remove(journal.path(InMonth)));
    QTRY_VERIFY_WITH_TIMEOUT(!entry.notice.isEmpty(), 5000);
    QVERIFY(entry.notice.contains(InMonth));
    // It stays until the text is saved again.
    QVERIFY(!entry.fades);
    QCOMPARE(entry.editor.text(), text);
    QVERIFY(entry.editor.modified());
    QVERIFY(entry.document.isUnsaved());
    QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    // Written again where it was.
    QCOMPARE(journal.read(InMonth), typed ? "kept\r\nmore"_ba : "kept\r\n"_ba);
    QCOMPARE(entry.savedPaths, QStringList{InMonth});
    QVERIFY(!journal.exists(Day));
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::deletedThenMadeAgain_data()
{
    QTest::addColumn<QByteArray>("back"); // what the other program puts in its place later
    QTest::addColumn<bool>("typed"); // typing after the file went
    QTest::addColumn<Look>("first"); // who looks first once the file is back
    QTest::newRow("other text, untouched") << "theirs\r\n"_ba << false << Look::Watch;
    QTest::newRow("same text, untouched") << "kept\r\n"_ba << false << Look::Watch;
    QTest::newRow("other text, untouched, closed before the watch looks") << "theirs\r\n"_ba << false << Look::Close;
    QTest::newRow("other text, untouched, program ends before the watch looks")
        << "theirs\r\n"_ba << false << Look::End;
    QTest::newRow("other text, typed since") << "theirs\r\n"_ba << true << Look::Watch;
    QTest::newRow("other text, typed since, program ends before the watch looks")
        << "theirs\r\n"_ba << true << Look::End;
}

// A sync tool may delete an entry and make it again a moment later with
// another machine's text. A text nobody typed in takes that text as it
// takes any outside change; only typing makes it a conflict.
void TestEntryDocument::deletedThenMadeAgain()
{
    QFETCH(QByteArray, back);
    QFETCH(bool, typed);
    QFETCH(Look, first);
    JournalFolder journal;
    Entry entry(journal, InMonth, "kept\r\n"_ba);
    QVERIFY(QFile::remove(journal.path(InMonth)));
    QTRY_VERIFY_WITH_TIMEOUT(!entry.notice.isEmpty(), 5000);
    entry.editor.typeIf(typed, u"more"_s);
    const QString before = entry.editor.text();
    OtherProgram::replaceByRename(journal.path(InMonth), back);

    switch (first) {
    case Look::End:
        QVERIFY(entry.document.isUnsaved());
        QVERIFY(entry.document.save(EntryDocument::OnConflict::KeepBoth));
        if (typed) {
            QCOMPARE(journal.read(InMonth), "kept\r\nmore"_ba);
            const QStringList side = sideCopies(journal, u"11月"_s);
            QCOMPARE(side.size(), 1);
            QCOMPARE(journal.read(u"11月/"_s + side[0]), back);
            QCOMPARE(journal.errors.size(), 1);
        } else {
            QCOMPARE(journal.read(InMonth), back);
            QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
            QVERIFY(journal.errors.isEmpty());
        }
        return;
    case Look::Close:
        QVERIFY(entry.document.isUnsaved());
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(journal.read(InMonth), back);
        QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
        QVERIFY(journal.errors.isEmpty());
        return;
    case Look::Watch:
        break;
    default:
        QFAIL("a look the test does not know");
    }
    if (typed) {
        QTRY_VERIFY_WITH_TIMEOUT(entry.document.hasChoice(), 5000);
        QCOMPARE(entry.editor.text(), before);
        QVERIFY(entry.editor.modified());
        entry.document.keepOwnVersion();
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(journal.read(InMonth), "kept\r\nmore"_ba);
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), back);
        QVERIFY(journal.errors.isEmpty());
        return;
    }
    const QString after = EntryText::toEditor(back);
    QTRY_VERIFY_WITH_TIMEOUT(!entry.editor.modified(), 5000);
    QCOMPARE(entry.editor.text(), after);
    QVERIFY(!entry.document.hasChoice());
    if (after != before) {
        QVERIFY(entry.notice.contains(u"読み込み直しました"_s));
        // In one step that undo takes back.
        QCOMPARE(entry.editor.reloads, 1);
    } else {
        // Back as it was: nothing is left to say.
        QCOMPARE(entry.notice, QString());
        QCOMPARE(entry.editor.reloads, 0);
    }
    QVERIFY(!entry.document.isUnsaved());
    QCOMPARE(journal.read(InMonth), back);
    QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::fileMadeForANewEntry_data()
{
    addTypedRows("empty text");
}

void TestEntryDocument::fileMadeForANewEntry()
{
    QFETCH(bool, typed);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    Entry entry(journal);
    QCOMPARE(entry.document.fileName(), Day);
    entry.editor.typeIf(typed, u"mine"_s);
    // The other machine's entry of the day arrives through the sync tool.
    journal.write(InMonth, "theirs"_ba);
    if (!typed) {
        QTRY_COMPARE_WITH_TIMEOUT(entry.editor.text(), u"theirs"_s, 5000);
        QCOMPARE(entry.document.fileName(), InMonth);
        entry.editor.type(u" and mine"_s);
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(journal.read(InMonth), "theirs and mine"_ba);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(entry.document.hasChoice(), 5000);
        entry.document.keepOwnVersion();
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(journal.read(InMonth), "mine"_ba);
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), "theirs"_ba);
    }
    // Never a second file of the day in another place.
    QVERIFY(!journal.exists(Day));
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::utf8FromAnotherEditor_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("only read: left as it is") << false << u"晴れ、のち雨\n"_s.toUtf8();
    QTest::newRow("changed: saved in code page 932") << true << sj(u"晴れ、のち雨\r\n傘"_s);
}

void TestEntryDocument::utf8FromAnotherEditor()
{
    QFETCH(bool, typed);
    QFETCH(QByteArray, after);
    JournalFolder journal;
    Entry entry(journal, Day, u"晴れ、のち雨\n"_s.toUtf8());
    QCOMPARE(entry.editor.text(), u"晴れ、のち雨\n"_s);
    QCOMPARE(entry.document.encoding(), EntryEncoding::Utf8);
    QVERIFY(entry.notice.contains(u"UTF-8"_s));
    // A recovery copy of that very text is no unsaved text.
    {
        const RecoveryStore store(journal.root());
        RecoveryCopy copy;
        copy.journal = journal.root();
        copy.title = Title;
        copy.fileName = Day;
        copy.text = u"晴れ、のち雨\n"_s;
        copy.written = QDateTime::currentDateTimeUtc();
        QDir().mkpath(store.recoveryFolder());
        QFile f(store.recoveryFolder() + u"/earlier-19700101-1.qrc"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(copy.toBytes());
        f.close();
        QVERIFY(RecoveryCheck::pending(store).isEmpty());
    }
    if (typed)
        entry.editor.type(u"傘"_s);
    QCOMPARE(entry.document.isUnsaved(), typed);
    if (typed) {
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
        QCOMPARE(entry.document.encoding(), EntryEncoding::Cp932);
    }
    QCOMPARE(journal.read(Day), after);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::charactersTheJournalCannotHold_data()
{
    QTest::addColumn<Look>("first"); // who wants the text saved
    QTest::newRow("closed") << Look::Close;
    QTest::newRow("program ends") << Look::End;
}

void TestEntryDocument::charactersTheJournalCannotHold()
{
    QFETCH(Look, first);
    const QByteArray utf8 = u"晴れ😀 ☃\n"_s.toUtf8();
    JournalFolder journal;
    Entry entry(journal, Day, utf8);
    QCOMPARE(entry.editor.text(), u"晴れ😀 ☃\n"_s);
    QVERIFY(entry.notice.contains(u"「😀☃」"_s));
    entry.editor.type(u"x"_s);

    switch (first) {
    case Look::End: {
        // Nobody is left to edit the text: the save names the characters,
        // the file stays as it was and the text is in the recovery copy.
        QString refusal;
        try {
            entry.document.save(EntryDocument::OnConflict::KeepBoth);
        } catch (const AppError &e) {
            refusal = e.message();
        }
        QVERIFY(refusal.contains(u"「😀☃」"_s));
        QCOMPARE(journal.read(Day), utf8);
        QVERIFY(entry.document.hasRecoveryCopy());
        const std::optional<RecoveryCopy> copy = recoveryCopyAt(entry.document.recoveryCopyPath());
        QVERIFY(copy);
        QCOMPARE(copy->text, u"晴れ😀 ☃\nx"_s);
        return;
    }
    case Look::Close:
        break;
    default:
        QFAIL("a look the test does not know");
    }
    // Refused as typing them would be: named in a notice that goes at the
    // next change, without a box to answer, and nothing dropped.
    QVERIFY(entry.document.refuseUnencodable());
    QVERIFY(entry.notice.startsWith(u"「😀☃」"_s));
    QVERIFY(entry.fades);
    QVERIFY(journal.errors.isEmpty());
    QCOMPARE(entry.editor.text(), u"晴れ😀 ☃\nx"_s);
    QCOMPARE(journal.read(Day), utf8);
    // Once they are gone, it is saved, in code page 932.
    entry.editor.retype(u"晴れ\nx"_s);
    QVERIFY(!entry.document.refuseUnencodable());
    QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    QCOMPARE(journal.read(Day), sj(u"晴れ\r\nx"_s));
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::conflictCopiesAreNeverEntries_data()
{
    QTest::addColumn<QString>("label"); // the day's name, as a person might rename it
    QTest::addColumn<Kind>("kind");
    QTest::newRow("Syncthing") << u"20日.sync-conflict-20001120-101500-ABCDEFG"_s << Kind::ConflictCopy;
    QTest::newRow("Dropbox, Japanese") << u"20日 (Taro の競合コピー 2000-11-20)"_s << Kind::ConflictCopy;
    QTest::newRow("this program's copy") << u"20日 (ディスク上の版 2000-11-20 10.15.00)"_s << Kind::ConflictCopy;
    // Only the word: an entry, opened and saved as any other.
    QTest::newRow("競合 in the title") << u"競合分析"_s << Kind::Entry;
    QTest::newRow("conflicted copy in the title") << u"conflicted copy の直し方"_s << Kind::Entry;
}

void TestEntryDocument::conflictCopiesAreNeverEntries()
{
    QFETCH(QString, label);
    QFETCH(Kind, kind);
    const bool conflict = kind == Kind::ConflictCopy;
    JournalFolder journal;
    const QString file = u"2000年11月"_s + label + u".TXT"_s;
    Entry entry(journal, file, "the other version"_ba, sj(u"2000年11月"_s + label));
    QCOMPARE(entry.document.isReadOnly(), conflict);
    QCOMPARE(entry.editor.text(), conflict ? QString() : u"the other version"_s);
    QCOMPARE(entry.reason.has_value(), conflict);
    QCOMPARE(entry.notice, QString());
    if (conflict) {
        QVERIFY(entry.reason->contains(file));
        QVERIFY(!entry.document.isUnsaved());
    } else {
        entry.editor.type(u" typed"_s);
        QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    }
    QCOMPARE(journal.read(file), conflict ? "the other version"_ba : "the other version typed"_ba);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryDocument::linkGivesWayToTheEntryFile_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<QString>("saved"); // the entry's file afterwards
    QTest::newRow("link to a file outside the journal") << false << u"outside mine"_s;
    QTest::newRow("dangling link") << true << u"mine"_s;
}

// An entry's name that is a link (a folder received with its day pointing
// elsewhere): the save puts the entry's own file in the link's place, never
// writes where it points, and says so.
void TestEntryDocument::linkGivesWayToTheEntryFile()
{
    QFETCH(bool, dangling);
    QFETCH(QString, saved);
    JournalFolder journal;
    const QString target = journal.path(u"../outside.TXT"_s);
    if (!dangling)
        journal.write(u"../outside.TXT"_s, "outside"_ba);
    QCOMPARE(::symlink("../outside.TXT", QFile::encodeName(journal.path(Day)).constData()), 0);
    Entry entry(journal, QString(), QByteArray());
    entry.editor.type(dangling ? u"mine"_s : u" mine"_s);
    QVERIFY(entry.document.save(EntryDocument::OnConflict::Ask));
    QVERIFY(!QFileInfo(journal.path(Day)).isSymLink());
    QCOMPARE(journal.read(Day), sj(saved));
    if (dangling)
        QVERIFY(!QFileInfo::exists(target));
    else
        QCOMPARE(journal.read(u"../outside.TXT"_s), "outside"_ba);
    QCOMPARE(journal.errors, QStringList{Day
                                         + u" はシンボリックリンクでした。リンク先には書き込まず、"
                                           u"リンクをファイルに置き換えました."_s});
    QCOMPARE(entry.savedPaths, QStringList{Day});
}

// The window shows what the document says: each change once, a reload's
// own steps never.
void TestEntryDocument::unsavedStateIsSaidOncePerChange()
{
    JournalFolder journal;
    Entry entry(journal, Day, "morning\r\n"_ba);
    QSignalSpy said(&entry.document, &EntryDocument::unsavedChanged);
    const auto saidSoFar = [&] {
        QList<bool> values;
        for (const QList<QVariant> &call : said)
            values.append(call.at(0).toBool());
        return values;
    };
    entry.editor.type(u"a"_s);
    entry.editor.type(u"b"_s);
    QCOMPARE(saidSoFar(), (QList<bool>{true}));
    QVERIFY(entry.document.saveNow());
    QCOMPARE(saidSoFar(), (QList<bool>{true, false}));
    OtherProgram::replaceByRename(journal.path(Day), "theirs\r\n"_ba);
    entry.document.checkDisk();
    QCOMPARE(entry.editor.reloads, 1);
    QCOMPARE(saidSoFar(), (QList<bool>{true, false}));
    entry.editor.type(u"c"_s);
    QCOMPARE(saidSoFar(), (QList<bool>{true, false, true}));
}

QTEST_GUILESS_MAIN(TestEntryDocument)
// A journal copied from the original system without converting its names
// holds entries named in code page 932 bytes, which no QString path can
// name. The entry is shown, and a save must not leave a second file for
// the same day beside it.
void TestEntryDocument::byteNamedFileIsShownNotDoubled_data()
{
    QTest::addColumn<QByteArray>("folder"); // in bytes, ending in '/' when any
    QTest::addColumn<bool>("ownNameToo"); // a file under the program's own name as well
    const QByteArray month = sj(u"11月"_s) + '/';
    const QByteArray yearMonth = sj(u"2000年/11月"_s) + '/';
    QTest::newRow("in the folder") << QByteArray() << false;
    QTest::newRow("month folder named in UTF-8") << u"11月/"_s.toUtf8() << false;
    QTest::newRow("month folder named in code page 932") << month << false;
    QTest::newRow("year and month folders in code page 932") << yearMonth << false;
    QTest::newRow("beside the program's own name") << QByteArray() << true;
}

void TestEntryDocument::byteNamedFileIsShownNotDoubled()
{
    QFETCH(QByteArray, folder);
    QFETCH(bool, ownNameToo);
    JournalFolder journal;
    const QByteArray bytes = sj(u"雨のち晴れ"_s);
    const QByteArray path = folder + Title + ".TXT";
    QByteArray made;
    for (const QByteArray &part : folder.split('/')) {
        if (part.isEmpty())
            continue;
        made += part + '/';
        QCOMPARE(::mkdir(made.constData(), 0700), 0);
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    const QString own = Cp932::decode(Title) + u".TXT"_s;
    Entry entry(journal, ownNameToo ? own : QString(), "own"_ba);

    QCOMPARE(entry.document.isReadOnly(), !ownNameToo);
    QCOMPARE(entry.editor.text(), ownNameToo ? u"own"_s : u"雨のち晴れ"_s);
    if (!ownNameToo) {
        QVERIFY(entry.reason && entry.reason->contains(own));
        entry.editor.type(u" typed"_s);
        QVERIFY(!entry.document.isUnsaved());
        // Nothing under the program's own names, in any place.
        QVERIFY(!QFile::exists(own));
        QVERIFY(!QFile::exists(u"11月/"_s + own));
        QVERIFY(!QFile::exists(u"2000年/11月/"_s + own));
    }
    struct stat st;
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(qint64(st.st_size), qint64(bytes.size()));
    QVERIFY(journal.errors.isEmpty());
}

// Ctrl+S saves at once, as closing would, and says so until the next change.
void TestEntryDocument::saveNowSavesAndSays_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("otherProgram"); // another program changed the file since it was read
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("typed") << true << false << true << u"2000年11月20日.TXT に保存しました。"_s << "old typed"_ba;
    QTest::newRow("nothing typed") << false << false << true << u"保存する変更はありません。"_s << "old"_ba;
    QTest::newRow("another program's version first") << true << true << false << QString() << "theirs"_ba;
}

void TestEntryDocument::saveNowSavesAndSays()
{
    QFETCH(bool, typed);
    QFETCH(bool, otherProgram);
    QFETCH(bool, saved);
    QFETCH(QString, notice);
    QFETCH(QByteArray, onDisk);
    JournalFolder journal;
    Entry entry(journal, u"2000年11月20日.TXT"_s, "old"_ba);
    entry.editor.typeIf(typed, u" typed"_s);
    if (otherProgram)
        OtherProgram::replaceByRename(journal.path(u"2000年11月20日.TXT"_s), "theirs"_ba);

    QCOMPARE(entry.document.saveNow(), saved);
    QCOMPARE(journal.read(u"2000年11月20日.TXT"_s), onDisk);
    QCOMPARE(entry.document.isUnsaved(), otherProgram);
    // Asked, never overwritten: the choice is offered instead.
    QCOMPARE(entry.document.hasChoice(), otherProgram);
    if (!notice.isEmpty()) {
        QCOMPARE(entry.notice, notice);
        QVERIFY(entry.fades);
        entry.editor.type(u"!"_s);
        QCOMPARE(entry.notice, QString());
    }
    QVERIFY(journal.errors.isEmpty());
}

#include "tst_entrydocument.moc"
