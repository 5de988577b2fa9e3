#include "entries/core/EntryFiles.h"

#include "entries/core/EntryTitle.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/FileMessages.h"
#include "platform/FolderWalk.h"
#include "platform/TextLines.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillory {

namespace {

QString folder(int number, const QByteArray &marker)
{
    return QString::number(number) + Cp932::decode(marker);
}

// The rest of an open file into result, at most maxBytes of it. It grew
// while it was read, or the disk failed: a part is never taken for the
// whole.
void readWhole(QFile &file, qint64 maxBytes, EntryFiles::ReadResult &result)
{
    using ReadResult = EntryFiles::ReadResult;
    result.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || result.bytes.size() > maxBytes) {
        result.status = file.error() != QFileDevice::NoError ? ReadResult::Unreadable : ReadResult::TooLarge;
        result.bytes.clear();
        return;
    }
    result.status = ReadResult::Ok;
}

} // namespace

QString EntryFiles::plainPath(QByteArrayView title)
{
    return Cp932::decode(title) + QStringLiteral(".TXT");
}

QStringList EntryFiles::candidates(QByteArrayView title, int year, int month)
{
    if (!EntryTitle::namesFile(title))
        return {};
    const QString name = plainPath(title);
    if (month == 0)
        return {name};
    const QString m = folder(month, EntryTitle::monthMarker());
    const QString y = folder(year, EntryTitle::yearMarker());
    return {name, m + u'/' + name, y + u'/' + m + u'/' + name};
}

QList<QByteArray> EntryFiles::byteNamedCandidates(QByteArrayView title, int year, int month)
{
    QList<QByteArray> result;
    for (const QString &path : candidates(title, year, month)) {
        const qsizetype cut = path.lastIndexOf(u'/') + 1;
        const QByteArray fileName = title.toByteArray() + ".TXT";
        const std::optional<QByteArray> whole = Cp932::encode(path);
        for (const QByteArray &bytes : {QFile::encodeName(path.first(cut)) + fileName, whole.value_or(QByteArray())}) {
            if (!bytes.isEmpty() && bytes != QFile::encodeName(path) && !result.contains(bytes))
                result.append(bytes);
        }
    }
    return result;
}

QStringList EntryFiles::saveOrder(int year, int month, QByteArrayView title, const QString &fileName, bool loaded)
{
    if (!EntryTitle::namesFile(title))
        return {};
    if (month == 0 || loaded)
        return {fileName};
    const QString name = plainPath(title);
    const QString m = folder(month, EntryTitle::monthMarker());
    const QString y = folder(year, EntryTitle::yearMarker());
    return {y + u'/' + m + u'/' + name, m + u'/' + name, fileName};
}

EntryFiles::ReadResult EntryFiles::read(const QString &path, qint64 maxBytes)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.isFile())
        return result;
    result.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    if (info.size() > maxBytes) {
        result.status = ReadResult::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadResult::Unreadable;
        return result;
    }
    readWhole(file, maxBytes, result);
    return result;
}

EntryFiles::ReadResult EntryFiles::read(const QByteArray &path, qint64 maxBytes)
{
    ReadResult result;
    const int fd = FolderWalk::openFile(AT_FDCWD, path);
    if (fd < 0)
        return result;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        result.status = ReadResult::Unreadable;
        return result;
    }
    result.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (st.st_size > maxBytes) {
        ::close(fd);
        result.status = ReadResult::TooLarge;
        return result;
    }
    // The descriptor was opened without waiting; the reads must wait.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.status = ReadResult::Unreadable;
        return result;
    }
    readWhole(file, maxBytes, result);
    return result;
}

EntryFiles::FirstLine EntryFiles::firstLine(const QString &path)
{
    FirstLine result;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return result;
    result.opened = true;
    // A preview must cost what its line costs, not what the entry weighs.
    QByteArray head;
    char chunk[4096];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        head.append(chunk, n);
        const QByteArrayView got(chunk, n);
        if (got.contains('\r') || got.contains('\n') || got.contains('\0'))
            break;
    }
    result.line = TextLines::firstLine(head);
    return result;
}

bool EntryFiles::write(const QString &path, QByteArrayView bytes)
{
    return AtomicFile::write(path, bytes);
}

AtomicFile::Outcome EntryFiles::writeIf(const QString &path, QByteArrayView bytes,
                                        const std::function<bool()> &stillWanted, bool *replacedLink)
{
    return AtomicFile::writeIf(path, bytes, stillWanted, nullptr, replacedLink);
}

namespace {

// The end of a name sideCopyPath() gives: NAME (WHAT yyyy-MM-dd HH.mm.ss[ N]).TXT,
// the time caught.
const QString SideCopyShape =
    QStringLiteral("\\([^()]+ (\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d)( \\d+)?\\)\\.txt$");

} // namespace

qsizetype EntryFiles::conflictMark(const QString &fileName)
{
    // Only the whole shape a tool gives the other version counts, at the
    // end of the name, never a word alone: a title such as 競合分析 or one
    // about a "conflicted copy" is an entry like any other, and taking it
    // for a conflict would leave it read-only for good.
    static const QRegularExpression shapes(
        QStringLiteral(
            // Syncthing: NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT
            "\\.sync-conflict-\\d{8}-\\d{6}(-[^.]*)?(\\.[^.]*)?$"
            // Dropbox: NAME (DEVICE's conflicted copy YYYY-MM-DD).EXT, a
            // number after the date when there are more; Nextcloud and
            // ownCloud: NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT
            "| ?\\([^()]*conflicted copy \\d{4}-\\d\\d-\\d\\d[^()]*(\\(\\d+\\))?\\)(\\.[^.]*)?$"
            // Dropbox in Japanese: NAME (DEVICE の競合コピー YYYY-MM-DD).EXT
            "| ?\\([^()]*競合コピー[^()]*(\\(\\d+\\))?\\)(\\.[^.]*)?$"
            // older ownCloud: NAME_conflict-YYYYMMDD-HHMMSS.EXT
            "|_conflict-\\d{8}-\\d{6}(\\.[^.]*)?$"
            // Seafile: NAME (SFConflict ACCOUNT YYYY-MM-DD-HH-MM-SS).EXT
            "| ?\\(SFConflict [^()]*\\)(\\.[^.]*)?$"
            // sideCopyPath()
            "| ?")
            + SideCopyShape,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Every shape holds a parenthesis or the word "conflict": the names of
    // tens of thousands of days go by without the expression.
    if (!fileName.contains(u'(') && !fileName.contains(u"conflict", Qt::CaseInsensitive))
        return -1;
    const QRegularExpressionMatch match = shapes.match(fileName);
    return match.hasMatch() ? match.capturedStart() : -1;
}

bool EntryFiles::isConflictCopy(const QString &path)
{
    return conflictMark(QFileInfo(path).fileName()) >= 0;
}

int EntryFiles::folderNumber(const QString &name, const QString &marker, int max)
{
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,3}$"));
    if (!name.endsWith(marker))
        return 0;
    const QString digits = name.chopped(marker.size());
    if (!number.match(digits).hasMatch())
        return 0;
    const int n = digits.toInt();
    return n <= max ? n : 0;
}

std::optional<QDateTime> EntryFiles::sideCopyTime(const QString &fileName)
{
    static const QRegularExpression shape(SideCopyShape, QRegularExpression::CaseInsensitiveOption
                                                             | QRegularExpression::UseUnicodePropertiesOption);
    if (!fileName.contains(u'('))
        return std::nullopt;
    const QRegularExpressionMatch match = shape.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString EntryFiles::sideCopyPath(const QString &entryPath, const QString &what, const QDateTime &when)
{
    const QFileInfo entry(entryPath);
    const QString folder = entry.path() == QStringLiteral(".") ? QString() : entry.path() + u'/';
    const QString stem = folder + entry.completeBaseName() + QStringLiteral(" (") + what + u' '
                         + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString path = stem + QStringLiteral(").TXT");
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = stem + QStringLiteral(" %1).TXT").arg(n);
    return path;
}

QString EntryFiles::keepDiskVersion(const QString &entryPath, QByteArrayView bytes, const QDateTime &when)
{
    const QString side = sideCopyPath(entryPath, QStringLiteral("ディスク上の版"), when);
    if (!AtomicFile::write(side, bytes))
        throw AppError(FileMessages::cannotCreate(side));
    return side;
}

} // namespace Quillory
