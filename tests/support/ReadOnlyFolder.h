#pragma once

#include <QString>

namespace Quillory {

// Makes a folder one that cannot be written while the object lives, as a
// read-only disk or a folder without write permission is. Permissions do
// not stop root, so as root the folder is bind-mounted read-only on
// itself; as an ordinary user its write permission is taken away.
class ReadOnlyFolder final
{
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Empty when the folder is read-only now; otherwise why it is not (the
    // test then skips with that reason).
    const QString &problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
    bool m_mounted = false;
    bool m_chmodded = false;
};

} // namespace Quillory
