/*
 * Makes the journal folder the working directory, or words the reason why it could not. Both ways
 * in end in enter(), which checks the path before changing to it; enterDefault() first picks the
 * folder and may create the standard one. A failure travels as an Outcome, which message() turns
 * into text.
 */
#include "launch/core/WorkFolder.h"

#include "launch/core/UserConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Quillory {

namespace {

WorkFolder::Problem check(const QString &path)
{
    // QFileInfo follows links: a dangling one counts as Missing, and a link to a folder passes.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return WorkFolder::Problem::Missing;
    if (!info.isDir())
        return WorkFolder::Problem::NotAFolder;
    return WorkFolder::Problem::None;
}

} // namespace

WorkFolder::Outcome WorkFolder::enter(const QString &path)
{
    Outcome outcome{check(path), path, false};
    // A folder without search permission passes check() and fails only here.
    if (outcome.problem == Problem::None && !QDir::setCurrent(path))
        outcome.problem = Problem::CannotEnter;
    return outcome;
}

WorkFolder::Outcome WorkFolder::enterDefault()
{
    if (const std::optional<QString> chosen = UserConfig::journalFolder()) {
        Outcome outcome = enter(*chosen);
        outcome.configured = true;
        return outcome;
    }
    const QString standard = UserConfig::standardJournalFolder();
    // exists() is also false for a dangling link; the second test keeps mkdir away from it, and
    // enter() then reports Missing.
    if (!QFileInfo::exists(standard) && !QFileInfo(standard).isSymLink()) {
        // mkdir, not mkpath: a home folder that is missing is not ours to
        // make. The journal is the person's alone, whatever the umask; an
        // existing folder stays as the person set it.
        const QByteArray name = QFile::encodeName(standard);
        // The umask can take bits from the mode given to mkdir, but not from chmod's.
        if (::mkdir(name.constData(), S_IRWXU) != 0 || ::chmod(name.constData(), S_IRWXU) != 0)
            return {Problem::CannotCreate, standard, false};
    }
    return enter(standard);
}

QString WorkFolder::message(const Outcome &outcome, Language language)
{
    const bool ja = language == Language::Japanese;
    const QString path = QDir::toNativeSeparators(outcome.path);
    QString text;
    switch (outcome.problem) {
    case Problem::None:
        return {};
    case Problem::Missing:
        text = ja ? QStringLiteral("フォルダ %1 がありません") : QStringLiteral("The folder %1 does not exist");
        break;
    case Problem::NotAFolder:
        text = ja ? QStringLiteral("%1 はフォルダではありません") : QStringLiteral("%1 is not a folder");
        break;
    case Problem::CannotEnter:
        text = ja ? QStringLiteral("フォルダ %1 を開けません") : QStringLiteral("Cannot open the folder %1");
        break;
    case Problem::CannotCreate:
        text =
            ja ? QStringLiteral("日記フォルダ %1 を作れません") : QStringLiteral("Cannot make the journal folder %1");
        break;
    }
    text = text.arg(path);
    if (outcome.configured) {
        // Filled in apart from text, so that a %1 in the folder's own name stays as it is.
        text +=
            (ja ? QStringLiteral("（%1 の Folder で指定されています）") : QStringLiteral(" (chosen as Folder in %1)"))
                .arg(QDir::toNativeSeparators(UserConfig::path()));
    }
    return text;
}

} // namespace Quillory
