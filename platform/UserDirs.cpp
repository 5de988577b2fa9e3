#include "platform/UserDirs.h"

#include "platform/AtomicFile.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

#include <unistd.h>

namespace Quillory {

namespace {

// An XDG variable counts only when it holds an absolute path.
QString baseDir(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallback;
}

} // namespace

QString UserDirs::state()
{
    return baseDir("XDG_STATE_HOME", QStringLiteral("/.local/state")) + QStringLiteral("/quillory");
}

QString UserDirs::cache()
{
    return baseDir("XDG_CACHE_HOME", QStringLiteral("/.cache")) + QStringLiteral("/quillory");
}

QString UserDirs::config()
{
    return baseDir("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/quillory");
}

QString UserDirs::data()
{
    return baseDir("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/quillory");
}

QString UserDirs::runtime()
{
    // A runtime folder that is not private is not the one the system made
    // for this person: the temporary folder is safer than that.
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value) && PrivateFolder::isPrivate(value))
        return QDir::cleanPath(value) + QStringLiteral("/quillory");
    // Qt names no temporary folder when TMPDIR names one that is not there.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QDir::isAbsolutePath(temporary))
        return QString();
    const QString usual = QDir(temporary).absoluteFilePath(QStringLiteral("quillory-%1").arg(::geteuid()));
    if (!PrivateFolder::check(usual, usual).refused())
        return usual;
    // Anyone can make the usual name first. Rather than let that stop every
    // start, a folder no one can guess is made instead, and its name kept
    // in the state folder, which is the person's alone, for later starts.
    const QString record = state() + QStringLiteral("/runtime-folder");
    QFile recorded;
    if (PrivateFolder::openForReading(recorded, record)) {
        const QString kept = QString::fromUtf8(recorded.read(4096)).trimmed();
        if (kept.startsWith(usual + u'-') && PrivateFolder::isPrivate(kept))
            return kept;
    }
    QByteArray made = QFile::encodeName(usual) + "-XXXXXX";
    if (!::mkdtemp(made.data()))
        return usual;
    const QString spare = QFile::decodeName(made);
    if (PrivateFolder::ensure(state(), state()).usable() && AtomicFile::write(record, spare.toUtf8() + '\n'))
        return spare;
    ::rmdir(made.constData());
    // The usual name is refused where it is used, and the person told.
    return usual;
}

QString UserDirs::journalKey(const QString &journalFolder)
{
    const QFileInfo info(journalFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString name = QFileInfo(path).fileName();
    // Only letters, digits and a few marks from the folder's name: the key
    // is a file name on every system the state folder may be copied to.
    static const QRegularExpression unsafe(QStringLiteral("[^\\w.-]+"), QRegularExpression::UseUnicodePropertiesOption);
    name.replace(unsafe, QStringLiteral("_"));
    name.truncate(40);
    if (name.isEmpty())
        name = QStringLiteral("journal");
    return name + u'-' + QString::fromLatin1(hash);
}

} // namespace Quillory
