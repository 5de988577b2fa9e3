#pragma once

#include "entries/core/RecoveryCopy.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

#include <optional>

namespace Quillory {

// The recovery copies of one journal folder, in a folder of their own under
// the person's state folder (UserDirs::state()/<journal key>/recovery):
// one file per entry title, replaced in one step at every write. Discarded
// copies are moved aside and kept for a week before they go. The folders
// are the person's alone (PrivateFolder): one that is not is neither
// written nor read, and a link in them is never read.
class RecoveryStore final
{
public:
    // How long a discarded copy is kept.
    static constexpr qint64 KeepDiscardedDays = 7;

    explicit RecoveryStore(const QString &journalFolder);
    // A store kept under root instead of the person's state folder.
    RecoveryStore(const QString &journalFolder, const QString &root);

    // The journal's own folder in the state folder.
    const QString &folder() const { return m_folder; }
    QString recoveryFolder() const;
    QString discardedFolder() const;
    // The file that holds this run's copy of title. Each run writes files
    // of its own, so that a window never writes over a copy an earlier run
    // left for the person to decide on.
    QString pathFor(const QByteArray &title) const;
    // Whether a copy file was written by this run.
    static bool isThisRun(const QString &path);
    // What names this run in its copies' file names.
    static const QString &runId();

    // Replaces the copy of the entry. False when it could not be written.
    bool write(const RecoveryCopy &copy) const;
    // The same on the program's one writing thread, so that the person's
    // typing does not wait for the disk; writes happen in the order asked
    // for. done(ok) is called on that thread.
    void writeLater(RecoveryCopy copy, std::function<void(bool)> done) const;
    // Returns once every write asked for so far has ended.
    static void waitForWrites();
    // Removes the copy of title; true when none is left.
    bool remove(const QByteArray &title) const;

    struct Stored
    {
        QString path;
        std::optional<RecoveryCopy> copy; // nothing when the file is damaged
    };
    // Every copy there is, oldest first.
    QList<Stored> list() const;
    // Every discarded copy still kept, oldest first.
    QList<Stored> listDiscarded() const;
    // The same for one entry title's copies alone, found by their names
    // without reading the others.
    QList<Stored> listOf(const QByteArray &title) const;
    QList<Stored> listDiscardedOf(const QByteArray &title) const;
    // What starts the names of a title's copy files (in both folders).
    static QString nameOf(const QByteArray &title);
    // When a discarded copy was discarded, from its name (its file's time
    // when the name does not say).
    static QDateTime discardedAt(const QString &path);
    // A copy file's contents; nothing when it is damaged, too large or not
    // the person's own file.
    static std::optional<RecoveryCopy> read(const QString &path);

    // Moves a copy aside (with the time in its name); it stays there for
    // KeepDiscardedDays. True when it was moved.
    bool discard(const QString &path, const QDateTime &now) const;
    // The same, returning where the copy went (empty when it was not moved).
    QString setAside(const QString &path, const QDateTime &now) const;
    // Deletes discarded copies older than KeepDiscardedDays.
    void purgeDiscarded(const QDateTime &now) const;

private:
    // The copies in folder whose names match the wildcard names (without
    // the suffix).
    QList<Stored> listIn(const QString &folder, const QString &names) const;

    QString m_journal;
    QString m_root;
    QString m_folder;
};

} // namespace Quillory
