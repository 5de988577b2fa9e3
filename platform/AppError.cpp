/*
 * Keeps a UTF-8 copy beside the message, so that what() can return a pointer that outlives the
 * call.
 */
#include "platform/AppError.h"

namespace Quillory {

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

} // namespace Quillory
