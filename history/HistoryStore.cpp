/*
 * Keeps the versions of journal entries in an SQLite database in which each distinct text is
 * stored once. The contents table holds texts packed with zstd under their SHA-256 hash, versions
 * holds a row for each change and points to its text by that hash, and meta holds the dictionary
 * and the mark that the first filling has ended. add() and markGone() look at a title's newest row
 * before they insert; bytes() finds the text and unpacks it. open() comes before the other calls,
 * and callers group their writes with begin() and commit(), while prune() runs a transaction of
 * its own.
 */
#include "history/HistoryStore.h"

#include "history/HistoryRetention.h"
#include "platform/AppError.h"
#include "platform/PrivateFolder.h"
#include "platform/UserDirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>
#include <zdict.h>
#include <zstd.h>

namespace Quillory {

namespace {

// Entries are a few kilobytes of text, too little for zstd to learn much
// from one alone: a dictionary learned from the journal's own entries packs
// them about three times tighter, and faster. Beyond level 9 the packing
// costs several times more for a few per cent (bench_history compares).
constexpr int CompressionLevel = 9;
// The dictionary is learned once the store holds this many contents (the
// first filling of any journal of a year reaches it at once), from at most
// SampleContents of them, and those are packed again with it.
constexpr qint64 LearnAfter = 300;
constexpr int SampleContents = 2000;
constexpr size_t DictionaryBytes = 64 * 1024;
// A reader or a second writer (another run on the same journal) holds the
// database briefly; waiting beats failing.
constexpr int BusyMs = 5000;

constexpr int SchemaVersion = 1;

// Run at each read-write open, hence IF NOT EXISTS. versions_by_title has the order that newest()
// and versions() ask for, so the newest row of a title is found without sorting. No foreign key
// ties versions to contents: prune() removes the texts that no version names any more.
const char *const Schema = R"(
CREATE TABLE IF NOT EXISTS contents(
    id INTEGER PRIMARY KEY,
    hash BLOB NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    data BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS versions(
    id INTEGER PRIMARY KEY,
    title BLOB NOT NULL,
    path BLOB NOT NULL,
    time INTEGER NOT NULL,
    who INTEGER NOT NULL,
    hash BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS versions_by_title ON versions(title, time DESC, id DESC);
CREATE INDEX IF NOT EXISTS versions_by_hash ON versions(hash);
CREATE TABLE IF NOT EXISTS meta(
    key TEXT PRIMARY KEY,
    value BLOB
) WITHOUT ROWID;
)";

// One prepared statement, finalized on every way out.
class Statement final
{
public:
    // A statement that cannot be prepared stays null. SQLite answers a step on it with an error
    // code, so callers that test only step() notice it too.
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    void bind(int i, const QByteArray &v)
    {
        // A null pointer would bind NULL, which the NOT NULL columns refuse; an empty array has to
        // go in as an empty blob. SQLITE_TRANSIENT makes SQLite copy the bytes, so the array may
        // be gone before step().
        sqlite3_bind_blob64(m_stmt, i, v.isNull() ? "" : v.constData(), sqlite3_uint64(v.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    // The text is not copied and must outlive the statement's use, as a string literal does.
    void bindText(int i, const char *v) { sqlite3_bind_text(m_stmt, i, v, -1, SQLITE_STATIC); }
    // Ready to run again with new values.
    void reset() { sqlite3_reset(m_stmt); }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return sqlite3_step(m_stmt); }
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
    // The pointer SQLite gives is valid only until the next step, so the bytes are copied out.
    QByteArray blob(int i) const
    {
        const void *data = sqlite3_column_blob(m_stmt, i);
        return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, i));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The column numbers follow the order in VersionColumns; the two must change together.
HistoryVersion versionOf(const Statement &s)
{
    HistoryVersion v;
    v.id = s.integer(0);
    v.title = s.blob(1);
    v.path = s.blob(2);
    v.time = QDateTime::fromMSecsSinceEpoch(s.integer(3), Qt::UTC);
    v.who = HistoryVersion::Who(s.integer(4));
    v.hash = s.blob(5);
    v.size = s.integer(6);
    return v;
}

// Every row the statement gives; nothing when it stopped on an error.
std::optional<QList<HistoryVersion>> allVersions(Statement &s)
{
    QList<HistoryVersion> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out.append(versionOf(s));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

// The space at the end lets callers append their WHERE clause.
constexpr const char *VersionColumns =
    "SELECT v.id, v.title, v.path, v.time, v.who, v.hash, c.size FROM versions v JOIN contents c ON c.hash = v.hash ";

} // namespace

// Both halves of zstd's dictionary, made once from its bytes.
struct HistoryStore::Dictionary
{
    // zstd copies the bytes into both halves, so the array need not outlive this call. The
    // compression level is fixed here, as packing with a dictionary takes none later.
    explicit Dictionary(const QByteArray &bytes)
        : id(ZSTD_getDictID_fromDict(bytes.constData(), size_t(bytes.size())))
        , pack(ZSTD_createCDict(bytes.constData(), size_t(bytes.size()), CompressionLevel))
        , unpack(ZSTD_createDDict(bytes.constData(), size_t(bytes.size())))
    {
    }
    ~Dictionary()
    {
        ZSTD_freeCDict(pack);
        ZSTD_freeDDict(unpack);
    }
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

    // An id of 0 is refused, because decompress() reads 0 in a frame as packed without a
    // dictionary.
    bool usable() const { return id != 0 && pack && unpack; }

    const unsigned id;
    ZSTD_CDict *const pack;
    ZSTD_DDict *const unpack;
};

HistoryStore::HistoryStore() = default;

HistoryStore::~HistoryStore()
{
    sqlite3_close_v2(m_db);
}

// The buffer has zstd's worst-case size and is cut to what was used. A frame packed with the
// dictionary carries its id, by which decompress() finds it again. A null array means that packing
// failed.
QByteArray HistoryStore::compress(const QByteArray &bytes) const
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), Qt::Uninitialized);
    size_t n;
    if (m_dictionary) {
        ZSTD_CCtx *context = ZSTD_createCCtx();
        n = ZSTD_compress_usingCDict(context, out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()),
                                     m_dictionary->pack);
        ZSTD_freeCCtx(context);
    } else {
        n = ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), CompressionLevel);
    }
    if (ZSTD_isError(n))
        return {};
    out.truncate(qsizetype(n));
    return out;
}

std::optional<QByteArray> HistoryStore::decompress(const QByteArray &data, qint64 size) const
{
    // Contents packed before the dictionary was learned name none.
    const unsigned wanted = ZSTD_getDictID_fromFrame(data.constData(), size_t(data.size()));
    // An id that is not known may belong to a dictionary that another run stored after this store
    // was opened, so meta is read once more before giving up.
    if (wanted != 0 && (!m_dictionary || m_dictionary->id != wanted))
        loadDictionary();
    if (wanted != 0 && (!m_dictionary || m_dictionary->id != wanted))
        return std::nullopt;
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    ZSTD_DCtx *context = ZSTD_createDCtx();
    const size_t n = wanted != 0 ? ZSTD_decompress_usingDDict(context, out.data(), size_t(out.size()), data.constData(),
                                                              size_t(data.size()), m_dictionary->unpack)
                                 : ZSTD_decompressDCtx(context, out.data(), size_t(out.size()), data.constData(),
                                                       size_t(data.size()));
    ZSTD_freeDCtx(context);
    // The size comes from the row and must match exactly. With a size of 10, a frame of 12 bytes
    // does not fit the buffer and is an error to zstd, while one of 8 bytes unpacks but is refused
    // here.
    if (ZSTD_isError(n) || qint64(n) != size)
        return std::nullopt;
    return out;
}

// The dictionary in memory is dropped first, so that it never outlives the one in the database:
// after a rollback, meta may hold none.
void HistoryStore::loadDictionary() const
{
    const QByteArray bytes = meta("dictionary");
    m_dictionary.reset();
    if (bytes.isEmpty())
        return;
    auto dictionary = std::make_unique<Dictionary>(bytes);
    if (dictionary->usable())
        m_dictionary = std::move(dictionary);
}

// Called by add() inside the caller's transaction. It trains on the newest contents, stores the
// result in meta and packs those samples again. Older contents keep their packing and stay
// readable, as their frames name no dictionary.
void HistoryStore::learnDictionary()
{
    // Another run on the journal may have learned it meanwhile: there is
    // one dictionary, or the contents packed with the other would be lost.
    loadDictionary();
    if (m_dictionary)
        return;
    {
        Statement count(m_db, "SELECT count(*) FROM contents");
        if (count.step() != SQLITE_ROW)
            fail(QStringLiteral("読むことが"));
        if (count.integer(0) < LearnAfter) {
            // With 120 contents m_learnIn becomes 180, and add() takes one off for each new text.
            // After 180 more the store holds 300, and the next new text leads here again.
            m_learnIn = LearnAfter - count.integer(0);
            return;
        }
    }
    // Tried again after as many new contents, should this try fail.
    m_learnIn = LearnAfter;
    // The newest contents teach (the next try learns from other ones).
    QList<qint64> ids;
    QList<QByteArray> samples;
    {
        Statement s(m_db, "SELECT id, data, size FROM contents ORDER BY id DESC LIMIT ?1");
        s.bind(1, qint64(SampleContents));
        while (s.step() == SQLITE_ROW) {
            // Empty texts and those that do not unpack are left out of both lists, so that ids[i]
            // stays the row of samples[i].
            if (const std::optional<QByteArray> bytes = decompress(s.blob(1), s.integer(2));
                bytes && !bytes->isEmpty()) {
                ids.append(s.integer(0));
                samples.append(*bytes);
            }
        }
    }
    // ZDICT wants the samples end to end in one buffer, with their lengths in a second array.
    QByteArray joined;
    std::vector<size_t> sizes;
    for (const QByteArray &sample : std::as_const(samples)) {
        joined += sample;
        sizes.push_back(size_t(sample.size()));
    }
    QByteArray learned(qsizetype(DictionaryBytes), Qt::Uninitialized);
    const size_t n = ZDICT_trainFromBuffer(learned.data(), size_t(learned.size()), joined.constData(), sizes.data(),
                                           unsigned(sizes.size()));
    // Too little or too uniform text to learn from: packed without.
    if (ZDICT_isError(n))
        return;
    // DictionaryBytes is only the upper limit; n is the length that training really gave.
    learned.truncate(qsizetype(n));
    auto dictionary = std::make_unique<Dictionary>(learned);
    if (!dictionary->usable())
        return;
    // The dictionary and the contents packed with it must land together, as neither repacked row
    // could be read without it. A savepoint nests in the transaction the caller has open, where a
    // second BEGIN would fail.
    exec("SAVEPOINT learn");
    try {
        // A plain INSERT, so that a dictionary already stored makes this fail instead of being
        // replaced under the contents that need it.
        Statement keep(m_db, "INSERT INTO meta(key, value) VALUES('dictionary', ?1)");
        keep.bind(1, learned);
        if (keep.step() != SQLITE_DONE)
            fail(QStringLiteral("更新"));
        // Set before the loop, because compress() packs with whatever m_dictionary holds.
        m_dictionary = std::move(dictionary);
        Statement repack(m_db, "UPDATE contents SET data = ?1 WHERE id = ?2");
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QByteArray packed = compress(samples[i]);
            if (packed.isNull())
                fail(QStringLiteral("圧縮"));
            repack.bind(1, packed);
            repack.bind(2, ids[i]);
            if (repack.step() != SQLITE_DONE)
                fail(QStringLiteral("更新"));
            repack.reset();
        }
        exec("RELEASE learn");
    } catch (...) {
        // Kept in memory, it would pack later texts with a dictionary the database does not have.
        m_dictionary.reset();
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE ends it. The
        // result is not looked at, so that the first error is the one thrown on.
        sqlite3_exec(m_db, "ROLLBACK TO learn; RELEASE learn", nullptr, nullptr, nullptr);
        throw;
    }
}

QString HistoryStore::pathFor(const QString &journal)
{
    return UserDirs::data() + u'/' + UserDirs::journalKey(journal) + QStringLiteral("/history.sqlite");
}

// what is the piece of the sentence that stands before できません, such as 更新. The reason is the
// connection's latest error, so call this before anything else is done on m_db.
void HistoryStore::fail(const QString &what) const
{
    const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    throw AppError(QStringLiteral("履歴 %1 を%2できません（%3）").arg(QDir::toNativeSeparators(m_file), what, why));
}

void HistoryStore::exec(const char *sql) const
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("更新"));
}

// Returns false only in read-only mode, when there is no history yet; other trouble throws
// AppError. A failure after the old connection is closed leaves m_db null, so the caller can
// simply open again.
bool HistoryStore::open(const QString &file, Mode mode)
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_file = file;
    m_dictionary.reset();
    // Zero or less makes add() count the contents anew at the next new text, unless a dictionary
    // was loaded.
    m_learnIn = -1;
    const QString folder = QFileInfo(file).path();
    if (mode == Mode::ReadWrite) {
        const PrivateFolder::Outcome made = PrivateFolder::ensure(folder, UserDirs::data());
        if (!made.usable())
            throw AppError(PrivateFolder::message(made));
    } else {
        const PrivateFolder::Outcome there = PrivateFolder::check(folder, UserDirs::data());
        if (there.problem == PrivateFolder::Problem::Missing)
            return false;
        if (!there.usable())
            throw AppError(PrivateFolder::message(there));
        if (!QFileInfo(file).isFile())
            return false;
    }
    // NOFOLLOW refuses a database path that is a symbolic link. FULLMUTEX lets SQLite serialize
    // the use of this connection between threads.
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails: the message is read from
        // it, and it still has to be closed.
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw AppError(QStringLiteral("履歴 %1 を開けません（%2）").arg(QDir::toNativeSeparators(file), why));
    }
    sqlite3_busy_timeout(m_db, BusyMs);
    try {
        if (mode == Mode::ReadWrite) {
            // The log is synced at every commit: a version the program
            // counts as kept survives a power cut.
            // Set before the first table, or it means nothing: what a
            // pruning frees goes back to the disk, not only to the file.
            exec("PRAGMA auto_vacuum=INCREMENTAL;");
            exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
            // The log is folded into the file every thousand pages; a
            // large commit (the first filling, a pruning) must not leave it
            // that large on the disk for good.
            exec("PRAGMA journal_size_limit=4194304;");
            exec(Schema);
            exec(QByteArray("PRAGMA user_version=" + QByteArray::number(SchemaVersion)).constData());
        } else {
            // Anything but our own tables is no history of ours: reading it
            // would only give wrong answers.
            Statement s(m_db, "SELECT count(*) FROM versions");
            if (!s.ok() || s.step() != SQLITE_ROW)
                fail(QStringLiteral("読むことが"));
        }
        loadDictionary();
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
    return true;
}

void HistoryStore::begin()
{
    // IMMEDIATE takes the write lock at once. add() reads before it writes, and a transaction that
    // began as a reader could fail when it turned writer after another run had committed.
    exec("BEGIN IMMEDIATE");
}

void HistoryStore::commit()
{
    exec("COMMIT");
}

void HistoryStore::rollback()
{
    // The result is ignored: SQLite may already have ended the transaction itself, for instance on
    // a full disk, and the caller has an earlier error to pass on.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A dictionary learned in the transaction went with it.
    loadDictionary();
    // The countdown also counted texts that the rollback took away, so the next add() counts
    // afresh.
    m_learnIn = -1;
}

// Versions with the same millisecond are ordered by id, the higher one being the newer. A title
// without versions gives nothing.
std::optional<HistoryVersion> HistoryStore::newest(const QByteArray &title) const
{
    Statement s(
        m_db, (QByteArray(VersionColumns) + "WHERE v.title = ?1 ORDER BY v.time DESC, v.id DESC LIMIT 1").constData());
    if (!s.ok())
        fail(QStringLiteral("読むことが"));
    s.bind(1, title);
    switch (s.step()) {
    case SQLITE_ROW:
        return versionOf(s);
    case SQLITE_DONE:
        return std::nullopt;
    default:
        fail(QStringLiteral("読むことが"));
    }
}

// Returns whether a version was added. Only the newest one is compared: the texts A, A, B, A in
// turn give three versions, A, B and A, but two rows in contents. The same text after a Deleted
// row does count as new, as the file is back.
bool HistoryStore::add(const QByteArray &title, const QByteArray &path, const QByteArray &bytes,
                       HistoryVersion::Who who, const QDateTime &time)
{
    const QByteArray hash = hashOf(bytes);
    const std::optional<HistoryVersion> last = newest(title);
    if (last && last->hash == hash && last->who != HistoryVersion::Who::Deleted) {
        // A save whose text was seen on disk shortly before takes over that row instead of adding
        // one. Seen at 12:00:00 and saved at 12:00:04, the row turns from Outside to Saved; saved
        // at 12:00:10 it stays Outside. Either way no version was added, hence false.
        if (who == HistoryVersion::Who::Saved && last->who == HistoryVersion::Who::Outside
            && last->time.secsTo(time) < 10) {
            Statement s(m_db, "UPDATE versions SET who = ?1 WHERE id = ?2");
            s.bind(1, qint64(who));
            s.bind(2, last->id);
            if (s.step() != SQLITE_DONE)
                fail(QStringLiteral("更新"));
        }
        return false;
    }
    {
        // The text may be there already, from an older version or from another title; then only
        // the versions row is new.
        Statement has(m_db, "SELECT 1 FROM contents WHERE hash = ?1");
        has.bind(1, hash);
        const int found = has.step();
        if (found != SQLITE_ROW && found != SQLITE_DONE)
            fail(QStringLiteral("読むことが"));
        if (found == SQLITE_DONE) {
            // Learned before this text is packed, so that it already profits from the dictionary.
            if (!m_dictionary && m_learnIn <= 0)
                learnDictionary();
            const QByteArray packed = compress(bytes);
            if (packed.isNull() && !bytes.isEmpty())
                fail(QStringLiteral("圧縮"));
            Statement put(m_db, "INSERT INTO contents(hash, size, data) VALUES(?1, ?2, ?3)");
            put.bind(1, hash);
            put.bind(2, qint64(bytes.size()));
            put.bind(3, packed);
            if (put.step() != SQLITE_DONE)
                fail(QStringLiteral("更新"));
            --m_learnIn;
        }
    }
    Statement row(m_db, "INSERT INTO versions(title, path, time, who, hash) VALUES(?1, ?2, ?3, ?4, ?5)");
    row.bind(1, title);
    row.bind(2, path);
    row.bind(3, time.toMSecsSinceEpoch());
    row.bind(4, qint64(who));
    row.bind(5, hash);
    if (row.step() != SQLITE_DONE)
        fail(QStringLiteral("更新"));
    return true;
}

// Adds a Deleted row, unless the title has no version or is already marked so.
bool HistoryStore::markGone(const QByteArray &title, const QByteArray &path, const QDateTime &time)
{
    const std::optional<HistoryVersion> last = newest(title);
    if (!last || last->who == HistoryVersion::Who::Deleted)
        return false;
    Statement row(m_db, "INSERT INTO versions(title, path, time, who, hash) VALUES(?1, ?2, ?3, ?4, ?5)");
    row.bind(1, title);
    // Without a path from the caller, the last known one stays with the row.
    row.bind(2, path.isEmpty() ? last->path : path);
    row.bind(3, time.toMSecsSinceEpoch());
    row.bind(4, qint64(HistoryVersion::Who::Deleted));
    // The mark names the last text again, so prune() keeps that text as long as the mark stays,
    // and it can still be read through this row.
    row.bind(5, last->hash);
    if (row.step() != SQLITE_DONE)
        fail(QStringLiteral("更新"));
    return true;
}

QList<HistoryVersion> HistoryStore::versions(const QByteArray &title) const
{
    Statement s(m_db, (QByteArray(VersionColumns) + "WHERE v.title = ?1 ORDER BY v.time DESC, v.id DESC").constData());
    if (!s.ok())
        fail(QStringLiteral("読むことが"));
    s.bind(1, title);
    const std::optional<QList<HistoryVersion>> out = allVersions(s);
    if (!out)
        fail(QStringLiteral("読むことが"));
    return *out;
}

// An unknown id gives nothing, while a text that does not unpack to its recorded size throws.
std::optional<QByteArray> HistoryStore::bytes(qint64 id) const
{
    Statement s(m_db, "SELECT c.data, c.size FROM versions v JOIN contents c ON c.hash = v.hash WHERE v.id = ?1");
    if (!s.ok())
        fail(QStringLiteral("読むことが"));
    s.bind(1, id);
    const int rc = s.step();
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail(QStringLiteral("読むことが"));
    const std::optional<QByteArray> out = decompress(s.blob(0), s.integer(1));
    if (!out)
        throw AppError(QStringLiteral("履歴 %1 の版が壊れているため読めません").arg(QDir::toNativeSeparators(m_file)));
    return out;
}

// An entry that was deleted and written again is not listed, as its newest row is no longer a
// Deleted one.
QList<HistoryVersion> HistoryStore::deletedEntries() const
{
    // The newest row of each title, kept when it says the file is gone.
    Statement s(m_db, (QByteArray(VersionColumns)
                       + "WHERE v.who = ?1 AND v.id = (SELECT w.id FROM versions w WHERE w.title = v.title "
                         "ORDER BY w.time DESC, w.id DESC LIMIT 1) ORDER BY v.time DESC, v.id DESC")
                          .constData());
    if (!s.ok())
        fail(QStringLiteral("読むことが"));
    s.bind(1, qint64(HistoryVersion::Who::Deleted));
    const std::optional<QList<HistoryVersion>> out = allVersions(s);
    if (!out)
        fail(QStringLiteral("読むことが"));
    return *out;
}

QList<QByteArray> HistoryStore::titles() const
{
    Statement s(m_db, "SELECT DISTINCT title FROM versions");
    QList<QByteArray> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out.append(s.blob(0));
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("読むことが"));
    return out;
}

// Returns how many versions were dropped, not how many texts. It begins a transaction itself, so
// it must not be called between begin() and commit().
int HistoryStore::prune(const QDateTime &now)
{
    // Walks every version once, grouped by title newest first, and drops
    // what the rule lets go.
    QList<qint64> drop;
    {
        Statement s(m_db, "SELECT title, id, time FROM versions ORDER BY title, time DESC, id DESC");
        QByteArray title;
        QList<qint64> ids;
        QList<QDateTime> times;
        // Judges one title's versions. keep() needs them newest first, which the ORDER BY gives,
        // and its answers match ids by position.
        const auto judge = [&] {
            const QList<bool> kept = HistoryRetention::keep(times, now);
            for (qsizetype i = 0; i < kept.size(); ++i)
                if (!kept[i])
                    drop.append(ids[i]);
            ids.clear();
            times.clear();
        };
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            const QByteArray t = s.blob(0);
            // The test for ids skips the first row, before which there is no finished title to
            // judge.
            if (t != title && !ids.isEmpty())
                judge();
            title = t;
            ids.append(s.integer(1));
            times.append(QDateTime::fromMSecsSinceEpoch(s.integer(2), Qt::UTC));
        }
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("読むことが"));
        // The last title has no row after it that would set this off. With no versions at all the
        // lists are empty and nothing is dropped.
        judge();
    }
    if (drop.isEmpty())
        return 0;
    begin();
    try {
        Statement del(m_db, "DELETE FROM versions WHERE id = ?1");
        for (const qint64 id : std::as_const(drop)) {
            del.bind(1, id);
            if (del.step() != SQLITE_DONE)
                fail(QStringLiteral("更新"));
            del.reset();
        }
        // Runs after the versions are gone, in the same transaction: a text goes only when no
        // version of any title names it. The hash column is NOT NULL, which matters here, as a
        // single NULL in the list would make NOT IN match nothing.
        exec("DELETE FROM contents WHERE hash NOT IN (SELECT hash FROM versions)");
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    exec("PRAGMA incremental_vacuum;");
    return int(drop.size());
}

// A key that is not there gives an empty array.
QByteArray HistoryStore::meta(const char *key) const
{
    Statement s(m_db, "SELECT value FROM meta WHERE key = ?1");
    s.bindText(1, key);
    return s.step() == SQLITE_ROW ? s.blob(0) : QByteArray();
}

bool HistoryStore::isFilled() const
{
    return meta("filled") == "1";
}

void HistoryStore::setFilled()
{
    // Written in the caller's transaction, so the mark and the last files of the filling are kept
    // or lost together.
    exec("INSERT OR REPLACE INTO meta(key, value) VALUES('filled', '1')");
}

HistoryStore::Size HistoryStore::size() const
{
    Size out;
    Statement v(m_db, "SELECT count(*) FROM versions");
    if (v.step() == SQLITE_ROW)
        out.versions = v.integer(0);
    // Each text counts once, however many versions share it: size adds up the lengths before
    // packing, length(data) those after. sum() over no rows is NULL, which coalesce turns into 0.
    Statement c(m_db, "SELECT count(*), coalesce(sum(size), 0), coalesce(sum(length(data)), 0) FROM contents");
    if (c.step() == SQLITE_ROW) {
        out.contents = c.integer(0);
        out.bytes = c.integer(1);
        out.stored = c.integer(2);
    }
    return out;
}

} // namespace Quillory
