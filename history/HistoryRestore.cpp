#include "history/HistoryRestore.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/FileMessages.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <sys/stat.h>

namespace Quillory {

namespace HistoryRestore {

namespace {

enum class Place { Missing, Folder, Link, Other };

Place placeAt(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? Place::Missing : Place::Other;
    if (S_ISLNK(info.st_mode))
        return Place::Link;
    return S_ISDIR(info.st_mode) ? Place::Folder : Place::Other;
}

bool nothingAt(const QByteArray &path)
{
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) != 0 && errno == ENOENT;
}

// The parts of a relative path, or nothing when one could lead elsewhere.
std::optional<QList<QByteArray>> partsOf(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part == "." || part == "..")
            return std::nullopt;
    }
    return parts;
}

} // namespace

std::optional<QString> fileFor(const QString &journal, const QByteArray &path)
{
    if (!partsOf(path))
        return std::nullopt;
    // Names the program cannot spell as text (code page 932 bytes copied
    // from the old system) would reach the disk under other bytes.
    const QString name = QFile::decodeName(path);
    if (QFile::encodeName(name) != path)
        return std::nullopt;
    return journal + u'/' + name;
}

Outcome restore(const QString &journal, const HistoryVersion &version, const QByteArray &bytes)
{
    const std::optional<QList<QByteArray>> parts = partsOf(version.path);
    if (!parts)
        return Outcome::OutsideJournal;
    const std::optional<QString> file = fileFor(journal, version.path);
    if (!file)
        return Outcome::NameNotWritable;

    // Every folder on the way is looked at before anything is made: a link
    // among them could lead out of the journal.
    const QByteArray root = QFile::encodeName(journal);
    QByteArray at = root;
    QList<QByteArray> missing;
    for (qsizetype i = 0; i + 1 < parts->size(); ++i) {
        at += '/' + parts->at(i);
        const Place place = missing.isEmpty() ? placeAt(at) : Place::Missing;
        switch (place) {
        case Place::Missing:
            missing.append(at);
            break;
        case Place::Folder:
            break;
        case Place::Link:
            return Outcome::OutsideJournal;
        case Place::Other:
            throw AppError(FileMessages::cannotCreate(QFile::decodeName(at)));
        }
    }
    const QByteArray target = QFile::encodeName(*file);
    if (missing.isEmpty() && !nothingAt(target))
        return Outcome::FileThere;

    for (const QByteArray &folder : std::as_const(missing)) {
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            throw AppError(FileMessages::cannotCreate(QFile::decodeName(folder)));
        if (placeAt(folder) != Place::Folder)
            return Outcome::OutsideJournal;
    }
    // Looked at again just before the new file takes the name: a sync tool
    // may bring the entry back meanwhile, and its file stays.
    QString error;
    switch (AtomicFile::writeIf(
        *file, bytes, [&target] { return nothingAt(target); }, &error)) {
    case AtomicFile::Outcome::Written:
        return Outcome::Restored;
    case AtomicFile::Outcome::Declined:
        return Outcome::FileThere;
    case AtomicFile::Outcome::Failed:
        break;
    }
    throw AppError(FileMessages::cannotCreate(*file));
}

QString refusal(Outcome outcome, const HistoryVersion &version)
{
    const QString title = Cp932::decode(version.title);
    switch (outcome) {
    case Outcome::Restored:
        break;
    case Outcome::FileThere:
        return QStringLiteral("「%1」の元の場所 %2 には今ファイルがあるため、復元しませんでした。"
                              "今あるファイルはそのままです。")
            .arg(title, QFile::decodeName(version.path));
    case Outcome::OutsideJournal:
        return QStringLiteral("「%1」の元の場所 %2 は日記のフォルダーの中ではないため、復元できません。")
            .arg(title, QFile::decodeName(version.path));
    case Outcome::NameNotWritable:
        return QStringLiteral("「%1」の元のファイル名はこのプログラムでは書けない文字を含むため、復元できません。")
            .arg(title);
    }
    return QString();
}

} // namespace HistoryRestore

} // namespace Quillory
