#pragma once

#include "history/HistoryVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace Quillory {

// The history of one journal: every version of every entry file the
// program has seen, in an SQLite database of the person's own (never in
// the journal folder). Each content is kept once, compressed with zstd,
// under its hash (with a dictionary the store learns from the journal's
// own entries once it holds a few hundred); a version row says which entry, when and who. Commits
// are SQLite's own durable ones (the write-ahead log synced), so a version
// counts as kept only once the disk has it.
//
// One store is one connection: use it from one thread at a time. Readers
// on other connections (another window, the command line, another run of
// the program) never wait for the writer. Failures are AppErrors in the
// person's words.
class HistoryStore final
{
public:
    enum class Mode { ReadOnly, ReadWrite };

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // Where the history of the journal folder is kept:
    // $XDG_DATA_HOME/quillory/<journal key>/history.sqlite.
    static QString pathFor(const QString &journal);

    // Opens the file (ReadWrite makes it and its private folder when
    // missing). ReadOnly returns false when there is no history yet.
    // AppError when the file cannot be opened or is no history.
    bool open(const QString &file, Mode mode);
    bool isOpen() const { return m_db != nullptr; }
    const QString &file() const { return m_file; }

    // Keeps bytes as the entry's newest version, unless the newest version
    // already holds them (and the entry is not deleted). Returns whether a
    // version was added. A Saved version that finds the same bytes just
    // recorded as another program's (the sweep read the file the program
    // had just written) takes that version over instead.
    bool add(const QByteArray &title, const QByteArray &path, const QByteArray &bytes, HistoryVersion::Who who,
             const QDateTime &time);
    // The entry's file is gone: a Deleted version with its last bytes is
    // added, unless the newest version already says so or the entry has no
    // version at all. Returns whether one was added.
    bool markGone(const QByteArray &title, const QByteArray &path, const QDateTime &time);

    // Several changes as one commit: far fewer syncs for a batch.
    void begin();
    void commit();
    void rollback();

    // The entry's versions, newest first.
    QList<HistoryVersion> versions(const QByteArray &title) const;
    std::optional<HistoryVersion> newest(const QByteArray &title) const;
    // A version's bytes; nothing when the version is no longer kept.
    std::optional<QByteArray> bytes(qint64 id) const;
    // The newest version of every entry whose file is gone, newest first.
    QList<HistoryVersion> deletedEntries() const;
    // Every title with a version, in no particular order.
    QList<QByteArray> titles() const;

    // Applies HistoryRetention to every entry and forgets the contents no
    // version refers to any more. Returns the versions removed.
    int prune(const QDateTime &now);

    // Whether every entry of the journal was taken in once (the first use).
    bool isFilled() const;
    void setFilled();

    struct Size
    {
        qint64 versions = 0;
        qint64 contents = 0;
        qint64 bytes = 0; // of the contents as they were
        qint64 stored = 0; // of the contents compressed
    };
    Size size() const;

private:
    struct Dictionary;

    [[noreturn]] void fail(const QString &what) const;
    QByteArray compress(const QByteArray &bytes) const;
    std::optional<QByteArray> decompress(const QByteArray &data, qint64 size) const;
    void loadDictionary() const;
    void learnDictionary();
    void exec(const char *sql) const;
    QByteArray meta(const char *key) const;

    sqlite3 *m_db = nullptr;
    QString m_file;
    // The dictionary in the meta table, when the store has one; a reader
    // loads it again when the writer learns it after the reader opened.
    mutable std::unique_ptr<Dictionary> m_dictionary;
    // New contents before the store looks again whether it holds enough to
    // learn the dictionary from; -1 before the first look.
    qint64 m_learnIn = -1;
};

} // namespace Quillory
