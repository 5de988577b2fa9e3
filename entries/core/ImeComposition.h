#pragma once

#include <QString>
#include <QStringView>

#include <bitset>

namespace Quillory {

// What the editor knows of the input method's composition, learnt from the
// events the input method sends it, and what follows for the editor.
//
// A cancelled composition: the input method ends it by hiding it without a
// commit, but Qt's ibus input context keeps its copy of the hidden text and
// sends that as a commit the next time the editor loses the focus or closes.
// Such a commit only repeats what the person threw away, so it is dropped.
// Once the input method shows a composition again or commits anything, Qt's
// copy is replaced, and every commit arrives in full.
//
// Function keys: while a composition is open every key belongs to the
// input method, which may take the press and let the release through. A
// release is the editor's only when the editor received its press with no
// composition open, and none opened since.
class ImeComposition final
{
public:
    enum class Commit { Apply, Drop };

    // One input-method event, before the editor applies it: the composition
    // it shows (empty: none), the text it commits, and how many characters
    // around the caret it replaces.
    Commit event(QStringView preedit, QStringView commit, qsizetype replacementLength);

    bool isOpen() const { return !m_shown.isEmpty(); }

    // A key press that reached the editor, as a virtual-key code.
    void keyPressed(int virtualKey);
    // A key release that reached the editor (not an automatic repeat): true
    // when it is the editor's to act on.
    bool keyReleased(int virtualKey);
    // A press seen before the editor lost the focus is released elsewhere.
    void focusLost() { m_pressed.reset(); }

private:
    static constexpr int KeyCodes = 256;

    QString m_shown;
    QString m_withdrawn;
    std::bitset<KeyCodes> m_pressed;
};

} // namespace Quillory
