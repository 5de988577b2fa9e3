/*
 * Keeps one journal's copies as files, moves discarded ones aside and deletes those past their
 * time. The file names carry the meaning: the title's hash finds an entry's copies, the run id
 * tells this run's files from earlier ones, and a stamp added on discarding dates them for the
 * purge. Queued writes go through one pool shared by all stores. Removing and listing do not wait
 * for it, so a caller that depends on queued writes must call waitForWrites() first.
 */
#include "entries/core/RecoveryStore.h"

#include "platform/AtomicFile.h"
#include "platform/PrivateFolder.h"
#include "platform/UserDirs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>

namespace Quillory {

namespace {

const QString Suffix = QStringLiteral(".qrc");

// Copies are read whole: a bigger file is no copy of ours.
constexpr qint64 MaxCopyBytes = qint64(1) << 30;

} // namespace

RecoveryStore::RecoveryStore(const QString &journalFolder)
    : RecoveryStore(journalFolder, UserDirs::state())
{
}

RecoveryStore::RecoveryStore(const QString &journalFolder, const QString &root)
    : m_journal(QFileInfo(journalFolder).absoluteFilePath())
    , m_root(root)
    , m_folder(QDir(root).filePath(UserDirs::journalKey(journalFolder)))
{
}

QString RecoveryStore::recoveryFolder() const
{
    return m_folder + QStringLiteral("/recovery");
}

QString RecoveryStore::discardedFolder() const
{
    return m_folder + QStringLiteral("/discarded");
}

// Made at the first call and then fixed for the life of the process, which pathFor() and
// isThisRun() rely on. The process id tells apart runs whose ids are made in the same millisecond.
const QString &RecoveryStore::runId()
{
    static const QString id = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'-'
                              + QString::number(QCoreApplication::applicationPid());
    return id;
}

QString RecoveryStore::nameOf(const QByteArray &title)
{
    // The title's bytes may be anything a tree label holds: the name is
    // its hash, and the title itself is inside the copy.
    return QString::fromLatin1(QCryptographicHash::hash(title, QCryptographicHash::Sha256).toHex().left(32));
}

// One title has one file per run, so a later write in the same run replaces the earlier one and
// leaves other runs' files alone.
QString RecoveryStore::pathFor(const QByteArray &title) const
{
    return recoveryFolder() + u'/' + nameOf(title) + u'-' + runId() + Suffix;
}

// Only the last suffix is cut off before comparing. A copy moved by setAside() ends in its stamp
// instead of the run id, so it no longer counts as this run's.
bool RecoveryStore::isThisRun(const QString &path)
{
    return QFileInfo(path).completeBaseName().endsWith(u'-' + runId());
}

bool RecoveryStore::write(const RecoveryCopy &copy) const
{
    if (!PrivateFolder::ensure(recoveryFolder(), m_root).usable())
        return false;
    // Which journal this is, for a person looking into the folder.
    const QString note = m_folder + QStringLiteral("/journal.txt");
    // The note is written once, and its outcome is not looked at: only the copy itself decides the
    // result.
    if (!QFileInfo::exists(note))
        AtomicFile::write(note, m_journal.toUtf8() + '\n');
    return AtomicFile::write(pathFor(copy.title), copy.toBytes());
}

namespace {

QThreadPool &writingThread()
{
    // The pool is never deleted, so no destructor waits for its tasks when the program exits;
    // whoever needs the writes finished calls waitForWrites(). The negative expiry time keeps the
    // thread alive between writes.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1); // one thread: writes keep their order
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

void RecoveryStore::writeLater(RecoveryCopy copy, std::function<void(bool)> done) const
{
    // The store is copied: the task may outlive the object it came from.
    writingThread().start([store = *this, copy = std::move(copy), done = std::move(done)] {
        const bool ok = store.write(copy);
        if (done)
            done(ok);
    });
}

void RecoveryStore::waitForWrites()
{
    writingThread().waitForDone();
}

// A file that was never written counts as removed. Only this run's copy goes; those of earlier
// runs stay.
bool RecoveryStore::remove(const QByteArray &title) const
{
    const QString path = pathFor(title);
    return !QFileInfo::exists(path) || QFile::remove(path);
}

std::optional<RecoveryCopy> RecoveryStore::read(const QString &path)
{
    QFile file;
    if (!PrivateFolder::openForReading(file, path) || file.size() > MaxCopyBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() may return part of the file when reading fails, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return RecoveryCopy::fromBytes(bytes);
}

QList<RecoveryStore::Stored> RecoveryStore::listIn(const QString &folder, const QString &names) const
{
    QList<Stored> found;
    // A folder that is not usable gives an empty list, the same as one without copies.
    if (!PrivateFolder::check(folder, m_root).usable())
        return found;
    const QDir dir(folder);
    // Sorting by time puts the newest first; Reversed turns that into oldest first.
    const QFileInfoList files =
        dir.entryInfoList({names + Suffix}, QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    // A file that cannot be read as a copy is still listed, with copy empty, so callers must test
    // it before use.
    for (const QFileInfo &info : files)
        found.append({info.absoluteFilePath(), read(info.absoluteFilePath())});
    return found;
}

QList<RecoveryStore::Stored> RecoveryStore::list() const
{
    return listIn(recoveryFolder(), QStringLiteral("*"));
}

QList<RecoveryStore::Stored> RecoveryStore::listDiscarded() const
{
    return listIn(discardedFolder(), QStringLiteral("*"));
}

QList<RecoveryStore::Stored> RecoveryStore::listOf(const QByteArray &title) const
{
    // Only the title's own files are read: the names say whose they are.
    return listIn(recoveryFolder(), nameOf(title) + QStringLiteral("-*"));
}

QList<RecoveryStore::Stored> RecoveryStore::listDiscardedOf(const QByteArray &title) const
{
    return listIn(discardedFolder(), nameOf(title) + QStringLiteral("-*"));
}

QDateTime RecoveryStore::discardedAt(const QString &path)
{
    // The time it was discarded is in its name; renaming kept the time it
    // was written.
    const QFileInfo info(path);
    // The stamp is the last 18 characters: 8 for the date, a hyphen and 9 for the time with
    // milliseconds, as in 20240305-141503250. It was written in UTC but is parsed as local time,
    // so the zone is set afterwards, which keeps the digits as they are.
    QDateTime discarded =
        QDateTime::fromString(info.completeBaseName().right(18), QStringLiteral("yyyyMMdd-HHmmsszzz"));
    discarded.setTimeZone(QTimeZone::utc());
    return discarded.isValid() ? discarded : info.lastModified();
}

bool RecoveryStore::discard(const QString &path, const QDateTime &now) const
{
    return !setAside(path, now).isEmpty();
}

QString RecoveryStore::setAside(const QString &path, const QDateTime &now) const
{
    if (!PrivateFolder::ensure(discardedFolder(), m_root).usable())
        return QString();
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    // The old name stays in front, so listDiscardedOf() still finds the file by its title's hash,
    // and the stamp comes last, where discardedAt() reads it.
    const QString target = discardedFolder() + u'/' + QFileInfo(path).completeBaseName() + u'-' + stamp + Suffix;
    return AtomicFile::move(path, target) ? target : QString();
}

void RecoveryStore::purgeDiscarded(const QDateTime &now) const
{
    if (!PrivateFolder::check(discardedFolder(), m_root).usable())
        return;
    const QDir dir(discardedFolder());
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*") + Suffix}, QDir::Files | QDir::NoSymLinks)) {
        // The age comes from the name or the file time, without reading the copy, so damaged ones
        // go too. With 7 days kept, a copy discarded on the 1st at 12:00 goes once it is later
        // than 12:00 on the 8th.
        if (discardedAt(info.absoluteFilePath()).addDays(KeepDiscardedDays) < now)
            QFile::remove(info.absoluteFilePath());
    }
}

} // namespace Quillory
