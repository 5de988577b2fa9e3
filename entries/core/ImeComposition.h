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
// A composition left open when the focus moves to another editor: Qt
// commits it into the editor it was composed in just before that editor
// loses the focus, and the input method, told to reset, commits it once
// more a moment later, into whichever editor has the focus by then. Qt's
// input context is one for the whole program, so the editors share a
// Context that holds what was committed at the change of focus; the first
// commit that repeats it, arriving in any editor with no composition open
// and before anything else happened there, is dropped. Anything else the
// input method or a key brings (a composition shown, another commit, a
// key press) ends the wait: an input method that does not send it again
// never has a later commit of the person's taken for it.
//
// Function keys: while a composition is open every key belongs to the
// input method, which may take the press and let the release through. A
// release is the editor's only when the editor received its press with no
// composition open, and none opened since.
class ImeComposition final
{
public:
    enum class Commit { Apply, Drop };

    // What the editors of one program share of the input method.
    struct Context
    {
        // Committed by Qt as the focus left an editor: the input method's
        // own commit of it is still to come.
        QString committedAtFocusChange;
    };
    // The program's one context, which every editor's composition uses.
    static Context &programContext();

    explicit ImeComposition(Context &context);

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
    // The editor lost the focus. A press seen before is released elsewhere;
    // a composition just committed whole was Qt's commit at the change of
    // focus, which the input method is about to repeat.
    void focusLost();

private:
    static constexpr int KeyCodes = 256;

    Context &m_context;
    QString m_shown;
    QString m_withdrawn;
    // The last event committed the whole open composition.
    QString m_committedWhole;
    std::bitset<KeyCodes> m_pressed;
};

} // namespace Quillory
