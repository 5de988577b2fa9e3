#include "Archiver.h"

#include "AtomicFile.h"
#include "FileFailure.h"
#include "LhaHeader.h"
#include "LhaWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace {

using Status = Archiver::Result::Status;

struct Source
{
    QString relativePath; // '/' between folders, as shown to the user
    QString absolutePath;
    QByteArray storedPath; // in the archive's encoding
    quint32 codePage = LhaMember::CodePage932;
    qint64 size = 0;
};

Archiver::Result failure(const QString &message)
{
    Archiver::Result result;
    result.status = Status::Failed;
    result.message = message;
    return result;
}

QString readFailure(const QString &file, const QString &reason)
{
    return QStringLiteral(u"ファイル %1 を読めません: %2").arg(file, reason);
}

QString archiveWriteFailure(const QString &archive, const QString &reason)
{
    return QStringLiteral(u"書庫 %1 を書き込めません: %2").arg(archive, reason);
}

// The reason a file device failed, from the error number the failing call
// left behind.
QString deviceReason(const QFileDevice &device, int errorNumber)
{
    if (device.error() == QFileDevice::ResourceError)
        return FileFailure::reason(ENOSPC, device.errorString());
    return FileFailure::reason(errorNumber, device.errorString());
}

// Splits at blanks; double quotes keep blanks inside a word.
QStringList splitWords(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

quint16 unixPermissions(QFileDevice::Permissions p)
{
    quint16 mode = 0;
    if (p & QFileDevice::ReadOwner) mode |= 0400;
    if (p & QFileDevice::WriteOwner) mode |= 0200;
    if (p & QFileDevice::ExeOwner) mode |= 0100;
    if (p & QFileDevice::ReadGroup) mode |= 0040;
    if (p & QFileDevice::WriteGroup) mode |= 0020;
    if (p & QFileDevice::ExeGroup) mode |= 0010;
    if (p & QFileDevice::ReadOther) mode |= 0004;
    if (p & QFileDevice::WriteOther) mode |= 0002;
    if (p & QFileDevice::ExeOther) mode |= 0001;
    return mode;
}

quint32 unixSeconds(const QDateTime &time)
{
    return quint32(std::clamp<qint64>(time.toSecsSinceEpoch(), 0, 0xFFFFFFFFll));
}

QString describe(LhaHeader::Problem problem, qint64 offset)
{
    const QString at = QString::number(offset);
    switch (problem) {
    case LhaHeader::Problem::Truncated:
        return QStringLiteral(u"%1 バイト目の書庫メンバーが途中で切れています").arg(at);
    case LhaHeader::Problem::BadChecksum:
        return QStringLiteral(u"%1 バイト目のヘッダーのチェックサムが合いません").arg(at);
    case LhaHeader::Problem::UnsupportedLevel:
        return QStringLiteral(u"%1 バイト目のヘッダーは対応していない形式です").arg(at);
    case LhaHeader::Problem::Malformed:
    case LhaHeader::Problem::None:
        break;
    }
    return QStringLiteral(u"%1 バイト目のヘッダーが正しくありません").arg(at);
}

} // namespace

Archiver::Archiver(QString workingDirectory, NameEncoder encodeName)
    : m_workingDirectory(std::move(workingDirectory))
    , m_encodeName(std::move(encodeName))
{
}

Archiver::Result Archiver::run(const QString &commandLine)
{
    return run(splitWords(commandLine));
}

Archiver::Result Archiver::run(const QStringList &words)
{
    // --- The command line: command, switches, archive, patterns.
    if (words.isEmpty())
        return failure(QStringLiteral(u"書庫コマンドが空です"));
    if (words.first().compare(u"a", Qt::CaseInsensitive) != 0)
        return failure(QStringLiteral(u"書庫コマンド「%1」には対応していません").arg(words.first()));
    bool recursive = false;
    QString archiveName;
    QStringList patterns;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words[i];
        if (word.startsWith(u'-') && archiveName.isEmpty()) {
            if (word.compare(u"-rx", Qt::CaseInsensitive) != 0)
                return failure(QStringLiteral(u"書庫コマンドのスイッチ「%1」には対応していません").arg(word));
            recursive = true;
        } else if (archiveName.isEmpty()) {
            archiveName = word;
        } else {
            patterns.append(word);
        }
    }
    if (archiveName.isEmpty())
        return failure(QStringLiteral(u"書庫コマンドに書庫の名前がありません"));
    if (patterns.isEmpty())
        return failure(QStringLiteral(u"書庫コマンドに入れるファイルの指定がありません"));

    const QDir base(m_workingDirectory);
    const QString archivePath = QDir::cleanPath(base.absoluteFilePath(archiveName));
    const QFileInfo archiveInfo(archivePath);

    // --- The files to pack.
    // Letter case never counts: "*.txt" takes the entry files' ".TXT".
    // A pattern without a folder looks at the name only, in every folder.
    QList<std::pair<QRegularExpression, bool>> matchers;
    for (const QString &pattern : std::as_const(patterns)) {
        matchers.append({QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption),
                         pattern.contains(u'/')});
    }
    // A temporary file of an earlier run that never finished
    // ("Quillory.lzh.AbC123") is as much not wanted as the archive itself.
    const QRegularExpression leftOver(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(archiveInfo.fileName())));

    QList<Source> sources;
    {
        QDirIterator it(base.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString path = QDir::cleanPath(info.absoluteFilePath());
            const QString relative = base.relativeFilePath(path);
            const bool wanted = std::any_of(matchers.begin(), matchers.end(), [&](const auto &m) {
                return m.first.match(m.second ? relative : info.fileName()).hasMatch();
            });
            if (!wanted || path == archivePath)
                continue;
            if (info.absolutePath() == archiveInfo.absolutePath() && leftOver.match(info.fileName()).hasMatch())
                continue;
            sources.append({relative, path, {}, LhaMember::CodePage932, info.size()});
        }
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source &a, const Source &b) { return a.relativePath < b.relativePath; });

    QHash<QByteArray, qsizetype> sourceByPath;
    qint64 totalBytes = 0;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        Source &source = sources[i];
        QByteArray stored;
        bool encodable = true;
        const QStringList parts = source.relativePath.split(u'/');
        for (const QString &part : parts) {
            const std::optional<QByteArray> bytes = m_encodeName ? m_encodeName(part) : std::nullopt;
            if (!bytes) {
                encodable = false;
                break;
            }
            if (!stored.isEmpty())
                stored.append('/');
            stored.append(*bytes);
        }
        if (!encodable) {
            // Never drop a file for its name: UTF-8 bytes, marked as such.
            stored = source.relativePath.toUtf8();
            source.codePage = LhaMember::CodePageUtf8;
        }
        if (!LhaHeader::fits(stored)) {
            return failure(QStringLiteral(u"ファイル %1 を書庫に入れられません: パスが長すぎます")
                               .arg(source.relativePath));
        }
        source.storedPath = stored;
        sourceByPath.insert(stored, i);
        totalBytes += source.size;
    }

    // --- The archive as it is now.
    QFile oldFile(archivePath);
    QByteArray oldBytesCopy;
    QByteArrayView oldBytes;
    QList<LhaMember> oldMembers;
    if (archiveInfo.exists()) {
        if (!archiveInfo.isFile())
            return failure(archiveWriteFailure(archiveName, QStringLiteral(u"ファイルではありません")));
        if (AtomicFile::isMarkedReadOnly(archivePath))
            return failure(archiveWriteFailure(archiveName, QStringLiteral(u"読み取り専用です")));
        errno = 0;
        if (!oldFile.open(QIODevice::ReadOnly)) {
            const int e = errno;
            return failure(QStringLiteral(u"書庫 %1 を読めません: %2").arg(archiveName, deviceReason(oldFile, e)));
        }
        if (oldFile.size() > 0) {
            if (uchar *mapped = oldFile.map(0, oldFile.size())) {
                oldBytes = QByteArrayView(reinterpret_cast<const char *>(mapped), oldFile.size());
            } else {
                errno = 0;
                oldBytesCopy = oldFile.readAll();
                const int e = errno;
                if (oldFile.error() != QFileDevice::NoError) {
                    return failure(QStringLiteral(u"書庫 %1 を読めません: %2")
                                       .arg(archiveName, deviceReason(oldFile, e)));
                }
                oldBytes = oldBytesCopy;
            }
        }
        qint64 offset = 0;
        while (offset < oldBytes.size() && oldBytes[offset] != '\0') {
            LhaHeader::Problem problem = LhaHeader::Problem::None;
            const std::optional<LhaMember> member = LhaHeader::read(oldBytes, offset, &problem);
            if (!member) {
                return failure(QStringLiteral(u"書庫 %1 が壊れているため、ファイルを追加できません: %2")
                                   .arg(archiveName, describe(problem, offset)));
            }
            oldMembers.append(*member);
            offset += member->totalSize;
        }
    }

    // --- The new archive, beside the old one.
    AtomicFile out(archivePath);
    if (!out.open())
        return failure(archiveWriteFailure(archiveName, FileFailure::reason(out.errorNumber(), out.errorString())));

    Result result;
    Progress progress{0, totalBytes, {}};
    bool cancelled = false;
    LhaWriter writer(out.device());
    auto writeFailed = [&]() {
        const int e = errno;
        const QString why = writer.errorString();
        out.cancel();
        return failure(archiveWriteFailure(archiveName, FileFailure::reason(e, why)));
    };

    // Packs one source; a failure result when it went wrong.
    auto pack = [&](const Source &source) -> std::optional<Result> {
        progress.currentFile = source.relativePath;
        if (m_progress && !m_progress(progress)) {
            cancelled = true;
            return std::nullopt;
        }
        QFile in(source.absolutePath);
        errno = 0;
        if (!in.open(QIODevice::ReadOnly)) {
            const int e = errno;
            return failure(readFailure(source.relativePath, deviceReason(in, e)));
        }
        const QFileInfo info(in);
        errno = 0;
        const QByteArray data = in.readAll();
        const int e = errno;
        if (in.error() != QFileDevice::NoError)
            return failure(readFailure(source.relativePath, deviceReason(in, e)));
        in.close();
        if (data.size() > qsizetype(0xFFFFFFFFu)) {
            return failure(QStringLiteral(u"ファイル %1 を書庫に入れられません: 4 GiB を超えています")
                               .arg(source.relativePath));
        }

        LhaWriter::FileAttributes attributes;
        attributes.mtime = unixSeconds(info.lastModified());
        attributes.permissions = unixPermissions(info.permissions());
        attributes.codePage = source.codePage;
        const qint64 before = progress.doneBytes;
        auto onBlock = [&](qint64 done) {
            progress.doneBytes = before + done;
            return !m_progress || m_progress(progress);
        };
        errno = 0;
        if (!writer.addFile(source.storedPath, data, attributes, LhaWriter::Method::Best, onBlock)) {
            if (writer.wasCancelled()) {
                cancelled = true;
                return std::nullopt;
            }
            return writeFailed();
        }
        progress.doneBytes = before + source.size;
        return std::nullopt;
    };

    QList<bool> done(sources.size(), false);
    for (const LhaMember &member : std::as_const(oldMembers)) {
        const auto found = sourceByPath.constFind(member.path);
        if (found == sourceByPath.constEnd()) {
            errno = 0;
            if (!writer.copyMember(oldBytes.sliced(member.offset, member.totalSize)))
                return writeFailed();
            ++result.kept;
            continue;
        }
        // Replaced where it stood; a second old member of the same path
        // is replaced by the same file, so it goes.
        if (done[*found])
            continue;
        done[*found] = true;
        if (std::optional<Result> failed = pack(sources[*found]))
            return *failed;
        if (cancelled)
            break;
        result.replaced.append(sources[*found].relativePath);
    }
    for (qsizetype i = 0; i < sources.size() && !cancelled; ++i) {
        if (done[i])
            continue;
        if (std::optional<Result> failed = pack(sources[i]))
            return *failed;
        if (cancelled)
            break;
        result.added.append(sources[i].relativePath);
    }
    if (cancelled) {
        out.cancel();
        Result stopped;
        stopped.status = Status::Cancelled;
        stopped.message = QStringLiteral(u"バックアップを中止しました。書庫 %1 は元のままです").arg(archiveName);
        return stopped;
    }

    errno = 0;
    if (!writer.finish())
        return writeFailed();
    oldFile.close();
    if (!out.commit())
        return failure(archiveWriteFailure(archiveName, FileFailure::reason(out.errorNumber(), out.errorString())));
    progress.currentFile.clear();
    progress.doneBytes = totalBytes;
    if (m_progress)
        m_progress(progress);
    return result;
}
