/*
 * Checks an archive by running external readers over it and comparing what they extract with the
 * expected files. verify first builds one map of expected names to contents for each way a reader
 * writes names, then takes a list of commands in order, each through run in a scratch folder of
 * its own. After an extraction, readTree collects the result and compare words the first
 * difference. Names stay raw bytes throughout, and an empty string means success at every level.
 */
#include "tests/support/ReaderCheck.h"

#include "tests/support/Cp932Name.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Quillory {

namespace {

namespace fs = std::filesystem;

// Names an extractor made may not be valid UTF-8, which QString cannot
// carry; the file system library takes paths as the bytes they are.
fs::path bytePath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Opened through the byte path, since a QFile would need the name as a QString.
QByteArray contentOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Folders first made writable and searchable, as an archive may have
// stored them otherwise.
void removeTree(const fs::path &path)
{
    std::error_code ignored;
    // The type is that of the entry itself, so a link to a folder is removed as a link and the
    // folder it points to is left alone.
    if (fs::symlink_status(path, ignored).type() == fs::file_type::directory) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const fs::directory_entry &child : fs::directory_iterator(path, ignored))
            removeTree(child.path());
    }
    fs::remove(path, ignored);
}

// Names are printed in hex, so that two that differ only in encoding can be told apart: a file a/b
// holding three bytes gives "61 2f 62 (3 bytes)".
QString describeTree(const QMap<QByteArray, QByteArray> &tree)
{
    QStringList lines;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        lines.append(QStringLiteral("%1 (%2 bytes)")
                         .arg(QString::fromLatin1(it.key().toHex(' ')), QString::number(it.value().size())));
    return lines.join(QStringLiteral("; "));
}

QString compare(const QString &reader, const QMap<QByteArray, QByteArray> &got,
                const QMap<QByteArray, QByteArray> &want)
{
    // Both maps are sorted by key, so the order of extraction does not matter; a missing, extra or
    // differently encoded name ends the comparison here.
    if (got.keys() != want.keys()) {
        return QStringLiteral("%1 extracted other names.\n got: %2\nwant: %3")
            .arg(reader, describeTree(got), describeTree(want));
    }
    for (auto it = want.begin(); it != want.end(); ++it) {
        // The names are known to match by now, so value() cannot pass off its empty default as the
        // content of a missing file.
        if (got.value(it.key()) != it.value()) {
            return QStringLiteral("%1 extracted other bytes for %2 (%3 bytes, want %4)")
                .arg(reader, QString::fromUtf8(it.key()), QString::number(got.value(it.key()).size()),
                     QString::number(it.value().size()));
        }
    }
    return {};
}

} // namespace

ReaderCheck::Run ReaderCheck::run(const QString &tool, const QStringList &arguments, const QString &workingDirectory)
{
    Run result;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        result.problem = QStringLiteral("%1 is not installed: run ./test, which installs the LHA readers").arg(tool);
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Complaints go to stderr and listings to stdout; merged, both reach the message verify builds
    // from the output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.problem = QStringLiteral("%1 did not finish").arg(tool);
        return result;
    }
    result.output = process.readAll();
    // A crashed tool gets -1, which verify reports like any other nonzero exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Folders and links leave no entry, so verify compares files alone.
QMap<QByteArray, QByteArray> ReaderCheck::readTree(const QString &root)
{
    QMap<QByteArray, QByteArray> files;
    const fs::path top = bytePath(root);
    std::error_code ignored;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(top, ignored)) {
        // as the entry itself is, not what a link points to
        if (entry.symlink_status().type() == fs::file_type::regular)
            files.insert(QByteArray::fromStdString(entry.path().lexically_relative(top).string()),
                         contentOf(entry.path()));
    }
    return files;
}

QString ReaderCheck::verify(const QString &archive, const QList<File> &expected)
{
    // The readers run inside a scratch folder, where a relative path would no longer lead to the
    // archive.
    const QString archivePath = QFileInfo(archive).absoluteFilePath();
    // lhasa and 7-Zip keep the stored name bytes; bsdtar turns them into
    // the locale's UTF-8.
    QMap<QByteArray, QByteArray> wantRaw;
    // For 表.txt the stored bytes 95 5C 2E 74 78 74 become 95 2F 2E 74 78 74, so 7-Zip is expected
    // to make a folder named by the byte 95 with .txt inside.
    QMap<QByteArray, QByteArray> wantSevenZip;
    QMap<QByteArray, QByteArray> wantUtf8;
    // A path listed twice keeps the data of its last entry, as insert replaces.
    for (const File &file : expected) {
        const QByteArray stored = Cp932Name::storedPath(file.path);
        wantRaw.insert(stored, file.data);
        // 7-Zip on Linux does not know the names are code page 932 and
        // cuts them at every 0x5C byte, even the second byte of ソ or 表.
        // The archive is right (lhasa and bsdtar agree); the reader is not.
        wantSevenZip.insert(QByteArray(stored).replace('\\', '/'), file.data);
        wantUtf8.insert(file.path.toUtf8(), file.data);
    }

    struct Step
    {
        QString tool;
        QStringList arguments;
        bool inOutput; // extract into the scratch folder
        // Null for a test or listing command, which is judged by its exit code alone; otherwise
        // one of the maps above, which must outlive the steps.
        const QMap<QByteArray, QByteArray> *want;
    };
    // The checks that only read the archive come first, so a damaged one is reported as such
    // before any extracted tree is compared.
    const QList<Step> steps = {
        {QStringLiteral("lhasa"), {QStringLiteral("t"), archivePath}, false, nullptr},
        {QStringLiteral("7zz"), {QStringLiteral("t"), archivePath}, false, nullptr},
        {QStringLiteral("bsdtar"),
         {QStringLiteral("--options"), QStringLiteral("hdrcharset=CP932"), QStringLiteral("-tvf"), archivePath},
         false,
         nullptr},
        {QStringLiteral("lhasa"), {QStringLiteral("xf"), archivePath}, true, &wantRaw},
        {QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-y"), archivePath}, true, &wantSevenZip},
        {QStringLiteral("bsdtar"),
         {QStringLiteral("--options"), QStringLiteral("hdrcharset=CP932"), QStringLiteral("-xf"), archivePath},
         true,
         &wantUtf8},
    };
    for (const Step &step : steps) {
        // A new folder for each command, so that files left by one reader cannot stand in for
        // those the next one failed to write.
        QTemporaryDir scratch;
        if (!scratch.isValid())
            return QStringLiteral("no scratch folder for %1").arg(step.tool);
        const Run done = run(step.tool, step.arguments, scratch.path());
        const QString command = step.tool + u' ' + step.arguments.join(u' ');
        if (!done.problem.isEmpty())
            return done.problem;
        if (done.exitCode != 0) {
            return QStringLiteral("`%1` exited with %2:\n%3")
                .arg(command, QString::number(done.exitCode), QString::fromUtf8(done.output));
        }
        if (step.want) {
            const QMap<QByteArray, QByteArray> got = readTree(scratch.path());
            std::error_code ignored;
            // Emptied by byte path, before compare can return, because the scratch folder's own
            // cleanup works with QString names and could miss some.
            for (const fs::directory_entry &child : fs::directory_iterator(bytePath(scratch.path()), ignored))
                removeTree(child.path());
            const QString why = compare(command, got, *step.want);
            if (!why.isEmpty())
                return why;
        }
    }
    return {};
}

} // namespace Quillory
