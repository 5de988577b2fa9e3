/*
 * Checks an archive with three independent readers: lhasa, 7-Zip and bsdtar. verify() works out
 * which names each of them should produce, has each test or list the archive and then extract it,
 * and compares the extracted files with the expected ones. Every step runs in a scratch folder of
 * its own, and the first failure ends the check with a message; an empty string means that all
 * steps passed. Extracted names are handled as raw bytes through POSIX calls, since they need not
 * be valid UTF-8.
 */
#include "ReaderCheck.h"

#include "Cp932Name.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

// Collects the regular files below root, keyed by their path from root with / between the parts.
// Folders are entered but not recorded, so an empty one leaves no trace in the map.
void walk(const QByteArray &root, const QByteArray &relative, QMap<QByteArray, QByteArray> *files)
{
    const QByteArray dirPath = relative.isEmpty() ? root : root + '/' + relative;
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray childRelative = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray childPath = root + '/' + childRelative;
        struct stat st;
        // lstat looks at a link itself, so links are neither followed nor recorded and cannot lead
        // the walk out of root or round in a circle.
        if (::lstat(childPath.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            walk(root, childRelative, files);
        } else if (S_ISREG(st.st_mode)) {
            // A file that cannot be opened is still recorded, with no bytes, and so differs from
            // an expected file that has some.
            QByteArray data;
            if (FILE *f = std::fopen(childPath.constData(), "rb")) {
                char buffer[65536];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                    data.append(buffer, qsizetype(n));
                std::fclose(f);
            }
            files->insert(childRelative, data);
        }
    }
    ::closedir(dir);
}

// Extracted names may not be valid UTF-8, which QDir cannot remove.
void removeTree(const QByteArray &path)
{
    // A link is seen as a link here and unlinked below; what it points to is left alone.
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    // Listing and emptying a folder takes the owner's full rights, which an extracted folder may
    // lack.
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        if (DIR *dir = ::opendir(path.constData())) {
            // The names are gathered and the folder closed before anything is deleted, so the
            // listing is not disturbed and only one folder is open at a time, however deep the
            // tree.
            QList<QByteArray> children;
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    children.append(path + '/' + name);
            }
            ::closedir(dir);
            for (const QByteArray &child : std::as_const(children))
                removeTree(child);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

QString describeTree(const QMap<QByteArray, QByteArray> &tree)
{
    QStringList lines;
    // Names are shown as hex because they may not be readable text: a.c comes out as 61 2e 63.
    for (auto it = tree.begin(); it != tree.end(); ++it)
        lines.append(QStringLiteral("%1 (%2 bytes)").arg(QString::fromLatin1(it.key().toHex(' ')), QString::number(it.value().size())));
    return lines.join(QStringLiteral("; "));
}

// Returns the first difference as a message, or an empty string when both trees are the same.
QString compare(const QString &reader, const QMap<QByteArray, QByteArray> &got,
                const QMap<QByteArray, QByteArray> &want)
{
    // Both key lists are sorted, so one comparison finds missing, extra and misnamed files alike.
    // Past this point each wanted name is known to be in got.
    if (got.keys() != want.keys()) {
        return QStringLiteral("%1 extracted other names.\n got: %2\nwant: %3")
            .arg(reader, describeTree(got), describeTree(want));
    }
    for (auto it = want.begin(); it != want.end(); ++it) {
        if (got.value(it.key()) != it.value()) {
            return QStringLiteral("%1 extracted other bytes for %2 (%3 bytes, want %4)")
                .arg(reader, QString::fromUtf8(it.key()), QString::number(got.value(it.key()).size()),
                     QString::number(it.value().size()));
        }
    }
    return {};
}

} // namespace

ReaderCheck::Run ReaderCheck::run(const QString &tool, const QStringList &arguments,
                                  const QString &workingDirectory)
{
    Run result;
    const QString program = QStandardPaths::findExecutable(tool);
    // A missing reader is reported as a problem, so verify() fails instead of quietly leaving that
    // reader out.
    if (program.isEmpty()) {
        result.problem = QStringLiteral("%1 is not installed: run ./test, which installs the LHA readers").arg(tool);
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Error messages land in the same output, which verify() quotes when the exit code is not 0.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start();
    // Waits up to two minutes. The result is also false when the program could not be started, so
    // that case gives the same message.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        result.problem = QStringLiteral("%1 did not finish").arg(tool);
        return result;
    }
    result.output = process.readAll();
    // After a crash the exit code means nothing; -1 makes sure it is not taken for success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QMap<QByteArray, QByteArray> ReaderCheck::readTree(const QString &root)
{
    QMap<QByteArray, QByteArray> files;
    walk(QFile::encodeName(root), QByteArray(), &files);
    return files;
}

QString ReaderCheck::verify(const QString &archive, const QList<File> &expected)
{
    // The readers run in a scratch folder, where a relative path would point to nothing.
    const QString archivePath = QFileInfo(archive).absoluteFilePath();
    // lhasa and 7-Zip keep the stored name bytes; bsdtar turns them into
    // the locale's UTF-8.
    QMap<QByteArray, QByteArray> wantRaw;
    // With the / in place of 0x5C, ソ.txt, stored as 83 5C and then .txt, is expected as a file
    // .txt in a folder named by the single byte 83.
    QMap<QByteArray, QByteArray> wantSevenZip;
    QMap<QByteArray, QByteArray> wantUtf8;
    for (const File &file : expected) {
        const QByteArray stored = Cp932Name::storedPath(file.path);
        wantRaw.insert(stored, file.data);
        // 7-Zip on Linux does not know the names are code page 932 and
        // cuts them at every 0x5C byte, even the second byte of ソ or 表.
        // The archive is right (lhasa and bsdtar agree); the reader is not.
        wantSevenZip.insert(QByteArray(stored).replace('\\', '/'), file.data);
        wantUtf8.insert(file.path.toUtf8(), file.data);
    }

    // One call of a reader. Where want is null only the exit code counts; otherwise it points to
    // one of the maps above, which have to outlive the steps.
    struct Step
    {
        QString tool;
        QStringList arguments;
        bool inOutput; // extract into the scratch folder
        const QMap<QByteArray, QByteArray> *want;
    };
    // All three readers test or list the archive before any extracts it, so a damaged archive is
    // reported as such and not as a difference in files. bsdtar has to be told the encoding of the
    // names, and -y keeps 7-Zip from waiting for an answer.
    const QList<Step> steps = {
        {QStringLiteral("lhasa"), {QStringLiteral("t"), archivePath}, false, nullptr},
        {QStringLiteral("7zz"), {QStringLiteral("t"), archivePath}, false, nullptr},
        {QStringLiteral("bsdtar"), {QStringLiteral("--options"), QStringLiteral("hdrcharset=CP932"),
                                    QStringLiteral("-tvf"), archivePath}, false, nullptr},
        {QStringLiteral("lhasa"), {QStringLiteral("xf"), archivePath}, true, &wantRaw},
        {QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-y"), archivePath}, true, &wantSevenZip},
        {QStringLiteral("bsdtar"), {QStringLiteral("--options"), QStringLiteral("hdrcharset=CP932"),
                                    QStringLiteral("-xf"), archivePath}, true, &wantUtf8},
    };
    for (const Step &step : steps) {
        // New for each step, so that files from one reader are not counted for the next.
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
            // The contents are now in memory, so the files can be deleted before the comparison,
            // and are gone even when it fails.
            const QMap<QByteArray, QByteArray> got = readTree(scratch.path());
            const QByteArray root = QFile::encodeName(scratch.path());
            // Removes by the first part of each path: 11月/a.txt takes the whole folder 11月 with
            // it. Further files with the same first part then find nothing, and removeTree returns
            // at once.
            for (auto it = got.begin(); it != got.end(); ++it)
                removeTree(root + '/' + it.key().split('/').first());
            const QString why = compare(command, got, *step.want);
            if (!why.isEmpty())
                return why;
        }
    }
    return {};
}
