#include "launch/core/UserConfig.h"

#include "platform/IniFile.h"
#include "platform/UserDirs.h"

#include <QDir>

namespace Quillory {

QString UserConfig::path()
{
    return UserDirs::config() + QStringLiteral("/quillory.conf");
}

std::optional<QString> UserConfig::journalFolder()
{
    const QString value = QString::fromUtf8(IniFile(path()).readString("Journal", "Folder"));
    if (value.isEmpty())
        return std::nullopt;
    const QDir home = QDir::home();
    if (value == u'~')
        return QDir::cleanPath(home.path());
    if (value.startsWith(QStringLiteral("~/")))
        return QDir::cleanPath(home.filePath(value.mid(2)));
    // A relative path would otherwise depend on where the program was
    // started, which is what the configured folder is there to avoid.
    return QDir::cleanPath(home.filePath(value));
}

QString UserConfig::standardJournalFolder()
{
    return QDir::home().filePath(QStringLiteral("Quillory"));
}

} // namespace Quillory
