#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace Quillory {

namespace {

using Problem = PrivateFolder::Problem;
using Outcome = PrivateFolder::Outcome;

constexpr mode_t Others = S_IRWXG | S_IRWXO;

// What an earlier version left open to others, made the person's alone. A
// link is not followed and not changed; what belongs to someone else (only
// root could have put it there) is left as it is.
int tightenOne(const char *path, const struct stat *st, int type, struct FTW *)
{
    if (st->st_uid != ::geteuid() || (st->st_mode & Others) == 0)
        return 0;
    if (type == FTW_D || type == FTW_DP)
        ::chmod(path, S_IRWXU);
    else if (type == FTW_F && S_ISREG(st->st_mode))
        ::chmod(path, st->st_mode & S_IRWXU & ~mode_t(S_IXUSR));
    return 0;
}

bool tighten(const QByteArray &path)
{
    if (::chmod(path.constData(), S_IRWXU) != 0)
        return false;
    ::nftw(path.constData(), tightenOne, 16, FTW_PHYS);
    return true;
}

// A folder that holds the program's own top folder: whoever may write into
// it may replace what is in it, unless it is sticky and only root, or we,
// own it besides us.
bool safeHolder(const QByteArray &path, Outcome &outcome)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return true; // it is made below, by us
    const bool writableByOthers = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!writableByOthers || st.st_uid == ::geteuid() || (st.st_uid == 0 && (st.st_mode & S_ISVTX)))
        return true;
    outcome = {Problem::OpenToOthers, QFile::decodeName(path), st.st_uid};
    return false;
}

// One of the program's own folders, made or found.
Outcome own(const QByteArray &path, bool make)
{
    const QString name = QFile::decodeName(path);
    if (make && ::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {Problem::CannotCreate, name, 0};
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        return {make ? Problem::CannotCreate : Problem::Missing, name, 0};
    if (S_ISLNK(st.st_mode))
        return {Problem::Link, name, st.st_uid};
    if (!S_ISDIR(st.st_mode))
        return {Problem::NotAFolder, name, st.st_uid};
    if (st.st_uid != ::geteuid())
        return {Problem::OtherOwner, name, st.st_uid};
    if ((st.st_mode & Others) != 0 && !tighten(path))
        return {Problem::OpenToOthers, name, st.st_uid};
    return {Problem::None, name, st.st_uid};
}

Outcome prepare(const QString &folder, const QString &root, bool make)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    QString top = QDir::cleanPath(QDir(root).absolutePath());
    if (root.isEmpty() || (target != top && !target.startsWith(top + u'/')))
        top = target;
    if (top == u'/')
        return {Problem::NotAFolder, top, 0};

    // Above the program's own folders: what is missing is made, private as
    // the XDG rules ask; what is there is the person's choice.
    const QString holder = QDir::cleanPath(top + QStringLiteral("/.."));
    const QStringList parts = holder.split(u'/', Qt::SkipEmptyParts);
    QByteArray path;
    for (const QString &part : parts) {
        path += '/' + QFile::encodeName(part);
        struct stat st = {};
        if (::stat(path.constData(), &st) == 0)
            continue;
        if (!make)
            return {Problem::Missing, QFile::decodeName(path), 0};
        if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return {Problem::CannotCreate, QFile::decodeName(path), 0};
    }
    Outcome outcome;
    if (!safeHolder(QFile::encodeName(holder), outcome))
        return outcome;

    // The program's own: each one checked as itself, never through a link.
    path = QFile::encodeName(top);
    outcome = own(path, make);
    const QStringList below = target.mid(top.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : below) {
        if (!outcome.usable())
            return outcome;
        path += '/' + QFile::encodeName(part);
        outcome = own(path, make);
    }
    return outcome;
}

} // namespace

PrivateFolder::Outcome PrivateFolder::ensure(const QString &folder, const QString &root)
{
    return prepare(folder, root, true);
}

PrivateFolder::Outcome PrivateFolder::check(const QString &folder, const QString &root)
{
    return prepare(folder, root, false);
}

bool PrivateFolder::isPrivate(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & Others) == 0;
}

bool PrivateFolder::openForReading(QFile &file, const QString &path)
{
    // Non-blocking, so that a pipe put at the name cannot hold the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString PrivateFolder::userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString PrivateFolder::message(const Outcome &outcome)
{
    const QString path = QDir::toNativeSeparators(outcome.path);
    switch (outcome.problem) {
    case Problem::None:
        return {};
    case Problem::Missing:
        return QStringLiteral("フォルダ %1 がありません").arg(path);
    case Problem::CannotCreate:
        return QStringLiteral("フォルダ %1 を作成できません").arg(path);
    case Problem::NotAFolder:
        return QStringLiteral("%1 はフォルダではないので使いません").arg(path);
    case Problem::Link:
        return QStringLiteral("%1 はシンボリックリンクなので使いません").arg(path);
    case Problem::OtherOwner:
        return QStringLiteral("%1 はほかのユーザー %2 のものなので使いません").arg(path, userName(outcome.owner));
    case Problem::OpenToOthers:
        return QStringLiteral("フォルダ %1 にはほかのユーザーも書き込めるので使いません").arg(path);
    }
    return {};
}

} // namespace Quillory
