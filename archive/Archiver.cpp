#include "archive/Archiver.h"

#include "archive/ArchiveOutput.h"
#include "archive/LhaHeader.h"
#include "archive/OldArchive.h"
#include "archive/PackingPool.h"
#include "platform/AppError.h"
#include "platform/Machine.h"
#include "platform/SideTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace Quillory {

namespace {

const QString CannotTakeFile = QStringLiteral(u"ファイル %1 を書庫に入れられません: %2");

// Members packed ahead of the one being written, at most; and the bytes
// they may hold meanwhile (files, packed data, old members' data).
constexpr int PackAhead = 512;
constexpr qint64 PackBudget = qint64(16) << 20;
// The scan tells how far it is every this many files.
constexpr int ScanReportEvery = 128;
// Fewer names than this are encoded on one thread.
constexpr qsizetype MinPartForThread = 2048;

// "*" and a tail of plain ASCII characters (no wildcard): a name matches
// it exactly when it ends in the tail, letter case aside, as it matches
// the wildcard.
bool isSuffixPattern(QStringView pattern)
{
    if (!pattern.startsWith(u'*'))
        return false;
    const QStringView tail = pattern.sliced(1);
    return std::none_of(tail.begin(), tail.end(), [](QChar c) {
        return c.unicode() >= 0x80 || c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\';
    });
}

} // namespace

// The command line taken apart: command, switches, archive, patterns.
struct Archiver::Command
{
    bool recursive = false;
    QString archiveName; // as the command line gives it
    QStringList patterns;
};

Archiver::Archiver(QString workingDirectory, NameEncoder encodeName)
    : m_workingDirectory(QDir(workingDirectory).absolutePath())
    , m_encodeName(std::move(encodeName))
{
}

int Archiver::threads() const
{
    return m_threads > 0 ? m_threads : Machine::threads();
}

Archiver::Result Archiver::run(const QString &commandLine)
{
    return run(QProcess::splitCommand(commandLine));
}

Archiver::Result Archiver::run(const QStringList &words)
{
    const Result cancelled{Result::Status::Cancelled, {}, {}, {}, 0, {}};
    const Command command = parseCommand(words);
    const QString archivePath = QDir::cleanPath(QDir(m_workingDirectory).absoluteFilePath(command.archiveName));

    // The old archive's headers are read while the folders are scanned;
    // its failures count only once the scan has gone well.
    std::optional<OldArchive> old;
    SideTask reading([&] { old.emplace(archivePath, command.archiveName); });
    std::optional<QList<Source>> sources = collectSources(command, archivePath);
    if (!sources)
        return cancelled;
    storePaths(*sources);
    reading.wait();

    ArchiveOutput out(archivePath, command.archiveName);
    Result result = pack(*old, *sources, out);
    if (result.status == Result::Status::Done) {
        old->close();
        out.commit();
        if (out.replacedLink())
            result.replacedLink = command.archiveName;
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

std::optional<QList<Archiver::Source>> Archiver::collectSources(const Command &command,
                                                                const QString &archivePath) const
{
    Progress progress;
    if (!report(progress))
        return std::nullopt;

    // Letter case never counts: "*.txt" takes the entry files' ".TXT". A
    // pattern without a folder looks at the name only, in every folder;
    // one with a folder at the whole path. Matched here, not by the
    // iterator's name filters: a pattern such as "*.txt", all the back-up
    // command has, is a look at the name's end, which costs a fraction of
    // a regular expression's match (half the scan of a large journal).
    QStringList suffixes;
    QList<QRegularExpression> names;
    QList<QRegularExpression> paths;
    for (const QString &pattern : command.patterns) {
        if (pattern.contains(u'/'))
            paths.append(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
        else if (isSuffixPattern(pattern))
            suffixes.append(pattern.sliced(1));
        else
            names.append(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    }
    auto wanted = [&](const QString &name, const QString &relative) {
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&](const QString &suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); })
               || std::any_of(names.begin(), names.end(),
                              [&](const QRegularExpression &p) { return p.match(name).hasMatch(); })
               || std::any_of(paths.begin(), paths.end(),
                              [&](const QRegularExpression &p) { return p.match(relative).hasMatch(); });
    };
    // A temporary file of an earlier run that never finished
    // ("Quillory.lzh.AbC123") is as much not wanted as the archive itself.
    const qsizetype archiveCut = archivePath.lastIndexOf(u'/');
    const QStringView archiveFolder = QStringView(archivePath).first(archiveCut);
    const QString archiveName = archivePath.sliced(archiveCut + 1);
    const QRegularExpression leftOver(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(archiveName)));

    // Paths come from the iterator as the base, a slash and the path
    // below it: the relative path is their tail, no file system call.
    const qsizetype baseLength = m_workingDirectory.size() + (m_workingDirectory.endsWith(u'/') ? 0 : 1);
    QDirIterator it(m_workingDirectory, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    command.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QList<Source> sources;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.sliced(baseLength);
        const QString name = it.fileName();
        if (!wanted(name, relative) || path == archivePath)
            continue;
        if (name.startsWith(archiveName) && QStringView(path).first(path.size() - name.size() - 1) == archiveFolder
            && leftOver.match(name).hasMatch())
            continue;
        sources.append({relative, {}, LhaMember::CodePage932});
        if (sources.size() % ScanReportEvery == 0) {
            progress.filesFound = int(sources.size());
            if (!report(progress))
                return std::nullopt;
        }
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source &a, const Source &b) { return a.relativePath < b.relativePath; });
    progress.filesFound = int(sources.size());
    if (!report(progress))
        return std::nullopt;
    return sources;
}

void Archiver::storePaths(QList<Source> &sources) const
{
    // The parts of a folder, each followed by a slash; nothing when the
    // code page cannot hold one of them.
    auto encodeFolder = [this](QStringView folder) -> std::optional<QByteArray> {
        QByteArray bytes;
        for (const QStringView part : folder.split(u'/', Qt::SkipEmptyParts)) {
            const std::optional<QByteArray> encoded = m_encodeName ? m_encodeName(part) : std::nullopt;
            if (!encoded)
                return std::nullopt;
            bytes.append(*encoded).append('/');
        }
        return bytes;
    };
    // Sorted paths mostly share their folder with the one before: each
    // folder is encoded once per part. The parts go side by side, as the
    // scan before this left the other cores idle.
    Source *const items = sources.data(); // detached here, not by each thread
    auto encodePart = [&](qsizetype from, qsizetype to) {
        QString folder;
        std::optional<QByteArray> folderBytes;
        bool first = true;
        for (qsizetype i = from; i < to; ++i) {
            Source &source = items[i];
            const QString &path = source.relativePath;
            const qsizetype cut = path.lastIndexOf(u'/');
            const QStringView thisFolder = cut < 0 ? QStringView() : QStringView(path).first(cut);
            if (first || thisFolder != folder) {
                folder = thisFolder.toString();
                folderBytes = encodeFolder(thisFolder);
                first = false;
            }
            const std::optional<QByteArray> name =
                folderBytes && m_encodeName ? m_encodeName(QStringView(path).sliced(cut + 1)) : std::nullopt;
            if (name) {
                source.storedPath = *folderBytes + *name;
                source.codePage = LhaMember::CodePage932;
            } else {
                // Never drop a file for its name: UTF-8 bytes, marked as such.
                source.storedPath = path.toUtf8();
                source.codePage = LhaMember::CodePageUtf8;
            }
            if (!LhaHeader::fits(source.storedPath))
                throw AppError(CannotTakeFile.arg(path, QStringLiteral(u"パスが長すぎます")));
        }
    };
    const qsizetype half = sources.size() / 2;
    if (threads() > 1 && half >= MinPartForThread) {
        SideTask later([&] { encodePart(half, sources.size()); });
        encodePart(0, half);
        later.wait();
    } else {
        encodePart(0, sources.size());
    }
}

Archiver::Result Archiver::pack(const OldArchive &old, const QList<Source> &sources, ArchiveOutput &out) const
{
    const Result cancelled{Result::Status::Cancelled, {}, {}, {}, 0, {}};

    // The order of the new archive: the old members where they stood, each
    // replaced by the file of its path if there is one (a second old member
    // of the same path goes), then the new files.
    struct Step
    {
        const LhaMember *old = nullptr;
        qsizetype source = -1; // none: the old member is kept
    };
    QHash<QByteArray, qsizetype> sourceByPath;
    sourceByPath.reserve(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i)
        sourceByPath.insert(sources[i].storedPath, i);
    std::vector<Step> steps;
    steps.reserve(std::size_t(old.members().size() + sources.size()));
    std::vector<bool> placed(std::size_t(sources.size()), false);
    for (const LhaMember &member : old.members()) {
        const auto found = sourceByPath.constFind(member.path);
        if (found == sourceByPath.constEnd()) {
            steps.push_back({&member, -1});
        } else if (!placed[std::size_t(*found)]) {
            placed[std::size_t(*found)] = true;
            steps.push_back({&member, *found});
        }
    }
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!placed[std::size_t(i)])
            steps.push_back({nullptr, i});
    }
    std::vector<std::size_t> jobs; // the steps that take a file, in order
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].source >= 0)
            jobs.push_back(i);
    }

    Progress progress;
    progress.stage = Progress::Stage::Packing;
    progress.filesFound = int(sources.size());
    progress.membersTotal = int(steps.size());
    if (!report(progress))
        return cancelled;

    Lh5Encoder::Settings settings;
    settings.threads = std::min(threads(), Lh5Encoder::MaxThreads);
    const MemberPacker packer(m_workingDirectory, old, Lh5Encoder(settings));
    PackingPool<MemberPacker::Packed, MemberPacker::Scratch> pool(
        qint64(jobs.size()), threads(), PackAhead, PackBudget,
        [&](qint64 job, MemberPacker::Scratch &scratch, const MemberPacker::Admit &admit) {
            const Step &step = steps[jobs[std::size_t(job)]];
            return packer.pack(sources[step.source], step.old, scratch, admit);
        });

    Result result;
    qint64 job = 0;
    for (const Step &step : steps) {
        if (step.source < 0) {
            progress.currentFile.clear();
            out.copy(old, step.old->offset, step.old->totalSize);
            ++result.kept;
        } else {
            const Source &source = sources[step.source];
            progress.currentFile = source.relativePath;
            MemberPacker::Packed packed = pool.take(job++);
            bool reused = packed.reused;
            switch (packed.outcome) {
            case MemberPacker::Packed::Outcome::Done:
                out.write(packed.member);
                out.write(packed.tail);
                break;
            case MemberPacker::Packed::Outcome::Failed:
                throw AppError(packed.failure);
            case MemberPacker::Packed::Outcome::Stopped:
                return cancelled;
            case MemberPacker::Packed::Outcome::TooLarge: {
                // Packed here, piece by piece on helper threads, while the
                // pool goes on with the members after it.
                auto pieces = [&](qint64 doneBytes, qint64 fileBytes) {
                    progress.fileDoneBytes = doneBytes;
                    progress.fileBytes = fileBytes;
                    return report(progress);
                };
                const MemberPacker::Streamed streamed = packer.packStreamed(source, step.old, out, pieces);
                if (streamed == MemberPacker::Streamed::Cancelled)
                    return cancelled;
                reused = streamed == MemberPacker::Streamed::Reused;
                progress.fileDoneBytes = 0;
                progress.fileBytes = 0;
                break;
            }
            }
            QStringList &list = reused ? result.reused : step.old ? result.replaced : result.added;
            list.append(source.relativePath);
        }
        ++progress.membersDone;
        if (!report(progress))
            return cancelled;
    }
    return result;
}

} // namespace Quillory
