#include "Archiver.h"

#include "AppError.h"
#include "AtomicFile.h"
#include "FileFailure.h"
#include "LhaHeader.h"
#include "LhaMemberWalker.h"
#include "LhaWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The archiver's failures: %1 is the archive or file as the user names it,
// %2 the reason.
const QString CannotReadArchive = QStringLiteral(u"書庫 %1 を読めません: %2");
const QString CannotWriteArchive = QStringLiteral(u"書庫 %1 を書き込めません: %2");
const QString CannotReadFile = QStringLiteral(u"ファイル %1 を読めません: %2");
const QString CannotTakeFile = QStringLiteral(u"ファイル %1 を書庫に入れられません: %2");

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

// The command line taken apart: command, switches, archive, patterns.
struct Archiver::Command
{
    bool recursive = false;
    QString archiveName; // as the command line gives it
    QStringList patterns;
};

// A file to pack.
struct Archiver::Source
{
    QString relativePath; // '/' between folders, as shown to the user
    QString absolutePath;
    QByteArray storedPath; // in the archive's encoding
    quint32 codePage = LhaMember::CodePage932;
    qint64 size = 0;
};

// The archive as it was before this run: its members, and the bytes they
// are copied from (mapped where the system allows it).
class Archiver::OldArchive final
{
public:
    // No archive at `path` is an empty one. `name` is the archive as the
    // command line gives it.
    OldArchive(const QString &path, const QString &name);

    const QList<LhaMember> &members() const { return m_members; }
    QByteArrayView bytesOf(const LhaMember &member) const
    {
        return m_bytes.sliced(member.offset, member.totalSize);
    }
    void close() { m_file.close(); }

private:
    QFile m_file;
    QByteArray m_copy; // when the file cannot be mapped
    QByteArrayView m_bytes;
    QList<LhaMember> m_members;
};

// The new archive, written beside the old one, with the progress of the
// files packed into it. Dropped without commit(), it leaves nothing behind.
class Archiver::Packer final
{
public:
    Packer(const QString &archivePath, const QString &archiveName, const QList<Source> &sources,
           const ProgressCallback &callback);

    // A member of the old archive, unchanged.
    void copy(QByteArrayView member);
    // False when the user cancelled.
    bool pack(const Source &source);
    // The closing byte, and the new archive in the old one's place.
    void commit();

private:
    template<typename Call>
    void write(Call &&call);
    QString outReason() const;
    bool report() const;

    QString m_archiveName;
    AtomicFile m_out;
    LhaWriter m_writer;
    const ProgressCallback &m_callback;
    Progress m_progress;
};

Archiver::Archiver(QString workingDirectory, NameEncoder encodeName)
    : m_workingDirectory(std::move(workingDirectory))
    , m_encodeName(std::move(encodeName))
{
}

Archiver::Result Archiver::run(const QString &commandLine)
{
    return run(QProcess::splitCommand(commandLine));
}

Archiver::Result Archiver::run(const QStringList &words)
{
    const Command command = parseCommand(words);
    const QString archivePath = QDir::cleanPath(QDir(m_workingDirectory).absoluteFilePath(command.archiveName));
    const QList<Source> sources = collectSources(command, archivePath);
    OldArchive old(archivePath, command.archiveName);
    Packer packer(archivePath, command.archiveName, sources, m_progress);
    const Result result = pack(old, sources, packer);
    if (result.status == Result::Status::Done) {
        old.close();
        packer.commit();
    }
    return result;
}

Archiver::Command Archiver::parseCommand(const QStringList &words)
{
    if (words.isEmpty())
        throw AppError(QStringLiteral(u"書庫コマンドが空です"));
    if (words.first().compare(u"a", Qt::CaseInsensitive) != 0)
        throw AppError(QStringLiteral(u"書庫コマンド「%1」には対応していません").arg(words.first()));
    Command command;
    for (const QString &word : words.sliced(1)) {
        if (word.startsWith(u'-') && command.archiveName.isEmpty()) {
            if (word.compare(u"-rx", Qt::CaseInsensitive) != 0)
                throw AppError(QStringLiteral(u"書庫コマンドのスイッチ「%1」には対応していません").arg(word));
            command.recursive = true;
        } else if (command.archiveName.isEmpty()) {
            command.archiveName = word;
        } else {
            command.patterns.append(word);
        }
    }
    if (command.archiveName.isEmpty())
        throw AppError(QStringLiteral(u"書庫コマンドに書庫の名前がありません"));
    if (command.patterns.isEmpty())
        throw AppError(QStringLiteral(u"書庫コマンドに入れるファイルの指定がありません"));
    return command;
}

QList<Archiver::Source> Archiver::collectSources(const Command &command, const QString &archivePath) const
{
    // Letter case never counts: "*.txt" takes the entry files' ".TXT", as
    // the iterator's name filters match. A pattern without a folder looks
    // at the name only, in every folder; one with a folder needs the whole
    // path, so then every file comes through and is matched here.
    QStringList names;
    QList<QRegularExpression> paths;
    for (const QString &pattern : command.patterns) {
        if (pattern.contains(u'/'))
            paths.append(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
        else
            names.append(pattern);
    }
    // A temporary file of an earlier run that never finished
    // ("Quillory.lzh.AbC123") is as much not wanted as the archive itself.
    const QFileInfo archiveInfo(archivePath);
    const QRegularExpression leftOver(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(archiveInfo.fileName())));

    const QDir base(m_workingDirectory);
    QDirIterator it(base.absolutePath(), paths.isEmpty() ? names : QStringList(),
                    QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    command.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QList<Source> sources;
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        const QString relative = base.relativeFilePath(path);
        const bool wanted = paths.isEmpty() || QDir::match(names, info.fileName())
            || std::any_of(paths.begin(), paths.end(), [&](const QRegularExpression &p) { return p.match(relative).hasMatch(); });
        if (!wanted || path == archivePath)
            continue;
        if (info.absolutePath() == archiveInfo.absolutePath() && leftOver.match(info.fileName()).hasMatch())
            continue;
        sources.append({relative, path, {}, LhaMember::CodePage932, info.size()});
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source &a, const Source &b) { return a.relativePath < b.relativePath; });

    for (Source &source : sources)
        storePath(source);
    return sources;
}

void Archiver::storePath(Source &source) const
{
    QByteArray stored;
    for (const QString &part : source.relativePath.split(u'/')) {
        const std::optional<QByteArray> bytes = m_encodeName ? m_encodeName(part) : std::nullopt;
        if (!bytes) {
            // Never drop a file for its name: UTF-8 bytes, marked as such.
            stored = source.relativePath.toUtf8();
            source.codePage = LhaMember::CodePageUtf8;
            break;
        }
        if (!stored.isEmpty())
            stored.append('/');
        stored.append(*bytes);
    }
    if (!LhaHeader::fits(stored))
        throw AppError(CannotTakeFile.arg(source.relativePath, QStringLiteral(u"パスが長すぎます")));
    source.storedPath = stored;
}

Archiver::Result Archiver::pack(const OldArchive &old, const QList<Source> &sources, Packer &packer)
{
    QHash<QByteArray, qsizetype> sourceByPath;
    for (qsizetype i = 0; i < sources.size(); ++i)
        sourceByPath.insert(sources[i].storedPath, i);

    Result result;
    const Result cancelled{Result::Status::Cancelled, {}, {}, 0};
    QList<bool> done(sources.size(), false);
    for (const LhaMember &member : old.members()) {
        const auto found = sourceByPath.constFind(member.path);
        if (found == sourceByPath.constEnd()) {
            packer.copy(old.bytesOf(member));
            ++result.kept;
            continue;
        }
        // Replaced where it stood; a second old member of the same path
        // is replaced by the same file, so it goes.
        if (done[*found])
            continue;
        done[*found] = true;
        if (!packer.pack(sources[*found]))
            return cancelled;
        result.replaced.append(sources[*found].relativePath);
    }
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (done[i])
            continue;
        if (!packer.pack(sources[i]))
            return cancelled;
        result.added.append(sources[i].relativePath);
    }
    return result;
}

Archiver::OldArchive::OldArchive(const QString &path, const QString &name)
    : m_file(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (!info.isFile())
        throw AppError(CannotWriteArchive.arg(name, QStringLiteral(u"ファイルではありません")));
    if (AtomicFile::isMarkedReadOnly(path))
        throw AppError(CannotWriteArchive.arg(name, QStringLiteral(u"読み取り専用です")));

    const auto why = [this](int errorNumber) { return FileFailure::reason(m_file, errorNumber); };
    FileFailure::check([this] { return m_file.open(QIODevice::ReadOnly); }, CannotReadArchive, name, why);
    if (m_file.size() > 0) {
        if (const uchar *mapped = m_file.map(0, m_file.size())) {
            m_bytes = QByteArrayView(reinterpret_cast<const char *>(mapped), m_file.size());
        } else {
            FileFailure::check(
                [this] {
                    m_copy = m_file.readAll();
                    return m_file.error() == QFileDevice::NoError;
                },
                CannotReadArchive, name, why);
            m_bytes = m_copy;
        }
    }

    LhaMemberWalker walker(m_bytes);
    while (std::optional<LhaMember> member = walker.next())
        m_members.append(std::move(*member));
    if (walker.problem() != LhaHeader::Problem::None) {
        throw AppError(QStringLiteral(u"書庫 %1 が壊れているため、ファイルを追加できません: %2")
                           .arg(name, describe(walker.problem(), walker.offset())));
    }
}

Archiver::Packer::Packer(const QString &archivePath, const QString &archiveName, const QList<Source> &sources,
                         const ProgressCallback &callback)
    : m_archiveName(archiveName)
    , m_out(archivePath)
    , m_writer(m_out.device())
    , m_callback(callback)
{
    for (const Source &source : sources)
        m_progress.totalBytes += source.size;
    FileFailure::check([this] { return m_out.open(); }, CannotWriteArchive, m_archiveName,
                       [this](int) { return outReason(); });
}

template<typename Call>
void Archiver::Packer::write(Call &&call)
{
    FileFailure::check(std::forward<Call>(call), CannotWriteArchive, m_archiveName,
                       [this](int errorNumber) { return FileFailure::reason(errorNumber, m_writer.errorString()); });
}

// The atomic file keeps the number and words of its own first failure.
QString Archiver::Packer::outReason() const
{
    return FileFailure::reason(m_out.errorNumber(), m_out.errorString());
}

bool Archiver::Packer::report() const
{
    return !m_callback || m_callback(m_progress);
}

void Archiver::Packer::copy(QByteArrayView member)
{
    write([&] { return m_writer.copyMember(member); });
}

bool Archiver::Packer::pack(const Source &source)
{
    m_progress.currentFile = source.relativePath;
    if (!report())
        return false;

    QFile in(source.absolutePath);
    const auto why = [&in](int errorNumber) { return FileFailure::reason(in, errorNumber); };
    FileFailure::check([&in] { return in.open(QIODevice::ReadOnly); }, CannotReadFile, source.relativePath, why);
    const QFileInfo info(in);
    QByteArray data;
    FileFailure::check(
        [&] {
            data = in.readAll();
            return in.error() == QFileDevice::NoError;
        },
        CannotReadFile, source.relativePath, why);
    in.close();
    if (data.size() > qsizetype(0xFFFFFFFFu))
        throw AppError(CannotTakeFile.arg(source.relativePath, QStringLiteral(u"4 GiB を超えています")));

    LhaWriter::FileAttributes attributes;
    attributes.mtime = unixSeconds(info.lastModified());
    attributes.permissions = unixPermissions(info.permissions());
    attributes.codePage = source.codePage;
    const qint64 before = m_progress.doneBytes;
    const auto onBlock = [&](qint64 done) {
        m_progress.doneBytes = before + done;
        return report();
    };
    bool added = false;
    write([&] {
        added = m_writer.addFile(source.storedPath, data, attributes, LhaWriter::Method::Best, onBlock);
        return added || m_writer.wasCancelled(); // stopping is no failure
    });
    m_progress.doneBytes = before + source.size;
    return added;
}

void Archiver::Packer::commit()
{
    write([this] { return m_writer.finish(); });
    FileFailure::check([this] { return m_out.commit(); }, CannotWriteArchive, m_archiveName,
                       [this](int) { return outReason(); });
    m_progress.currentFile.clear();
    m_progress.doneBytes = m_progress.totalBytes;
    report();
}
