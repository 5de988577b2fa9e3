#pragma once

#include <QString>

namespace Quillory {

// The editor that holds an open entry's text, as the entry's document
// (EntryDocument) sees it. The text lives there with its undo history; the
// document reads it, marks it saved or unsaved, and puts in what it read
// from the file. The editor tells the document of every change to the text
// and to its modified state.
class EntryEditor
{
public:
    virtual ~EntryEditor() = default;

    // The text as the file holds it: one paragraph per line.
    virtual QString text() const = 0;
    // Puts in a text as a load does: undo cannot take it back.
    virtual void setText(const QString &text) = 0;
    // Replaces the whole text as one step that undo takes back. The caret
    // stays with the text around it where that did not change (typing
    // goes on in its place when lines above it came in or went).
    virtual void reload(const QString &text) = 0;

    // Whether the text holds changes the file does not have.
    virtual bool modified() const = 0;
    virtual void setModified(bool modified) = 0;

protected:
    EntryEditor() = default;
    EntryEditor(const EntryEditor &) = default;
    EntryEditor &operator=(const EntryEditor &) = default;
};

} // namespace Quillory
