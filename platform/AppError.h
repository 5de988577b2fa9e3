#pragma once

#include <QString>

#include <exception>

namespace Quillory {

// The one kind of failure the program raises. Handlers let it travel up to
// the place where the application shows it in the error box; the message is
// already in the words the user sees.
class AppError final : public std::exception
{
public:
    explicit AppError(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace Quillory
