#include "entries/core/ImeComposition.h"

namespace Quillory {

ImeComposition::Context &ImeComposition::programContext()
{
    static Context context;
    return context;
}

ImeComposition::ImeComposition(Context &context)
    : m_context(context)
{
}

ImeComposition::Commit ImeComposition::event(QStringView preedit, QStringView commit, qsizetype replacementLength)
{
    const bool bare = preedit.isEmpty() && replacementLength == 0;
    const bool repeatsWithdrawn = !m_withdrawn.isEmpty() && bare && commit == m_withdrawn;
    const bool repeatsFocusChange =
        !m_context.committedAtFocusChange.isEmpty() && !isOpen() && bare && commit == m_context.committedAtFocusChange;
    // The empty event the input method sends as an editor takes the focus
    // is no sign that the repeat will not come.
    if (!bare || !commit.isEmpty())
        m_context.committedAtFocusChange.clear();
    m_committedWhole = isOpen() && bare && commit == m_shown ? commit.toString() : QString();
    if (!preedit.isEmpty() || !commit.isEmpty())
        m_withdrawn.clear(); // Qt's copy now holds this text, or nothing
    else if (isOpen())
        m_withdrawn = m_shown; // hidden: Qt's copy may live on
    m_shown = preedit.toString();
    if (isOpen())
        m_pressed.reset();
    return repeatsWithdrawn || repeatsFocusChange ? Commit::Drop : Commit::Apply;
}

void ImeComposition::keyPressed(int virtualKey)
{
    m_context.committedAtFocusChange.clear();
    m_committedWhole.clear();
    if (!isOpen() && virtualKey >= 0 && virtualKey < KeyCodes)
        m_pressed.set(std::size_t(virtualKey));
}

bool ImeComposition::keyReleased(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= KeyCodes || !m_pressed.test(std::size_t(virtualKey)))
        return false;
    m_pressed.reset(std::size_t(virtualKey));
    return true;
}

void ImeComposition::focusLost()
{
    m_pressed.reset();
    if (!m_committedWhole.isEmpty())
        m_context.committedAtFocusChange = m_committedWhole;
    m_committedWhole.clear();
}

} // namespace Quillory
