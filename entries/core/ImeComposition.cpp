#include "entries/core/ImeComposition.h"

namespace Quillory {

ImeComposition::Commit ImeComposition::event(QStringView preedit, QStringView commit, qsizetype replacementLength)
{
    const bool repeatsWithdrawn =
        !m_withdrawn.isEmpty() && preedit.isEmpty() && replacementLength == 0 && commit == m_withdrawn;
    if (!preedit.isEmpty() || !commit.isEmpty())
        m_withdrawn.clear(); // Qt's copy now holds this text, or nothing
    else if (isOpen())
        m_withdrawn = m_shown; // hidden: Qt's copy may live on
    m_shown = preedit.toString();
    if (isOpen())
        m_pressed.reset();
    return repeatsWithdrawn ? Commit::Drop : Commit::Apply;
}

void ImeComposition::keyPressed(int virtualKey)
{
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

} // namespace Quillory
