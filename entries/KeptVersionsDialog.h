#pragma once

#include "entries/core/KeptVersion.h"

#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Quillory {

class EntryDocument;

// The other versions kept of one open entry: each one's text read-only, its
// difference against the window's text, and a way to take it into the
// window as an unsaved change that undo takes back. What a version is and
// when it was made is shown; where the program keeps it is not.
class KeptVersionsDialog final : public QDialog
{
    Q_OBJECT

public:
    KeptVersionsDialog(EntryDocument *document, const QString &entryName, QWidget *parent = nullptr);

    // Selects the version (when it is among them).
    void select(const KeptVersion &version);

    QListWidget *VersionList;
    QLabel *StateLabel;
    QPlainTextEdit *VersionText;
    QPushButton *DifferenceButton;
    QPushButton *TakeButton;

private:
    void refresh();
    void showSelected();
    void showDifference();
    void take();
    const KeptVersion *selected() const;

    EntryDocument *m_document;
    QString m_entryName;
    QList<KeptVersion> m_versions;
    // The selected version's text; nothing when it could not be read.
    std::optional<QString> m_text;
};

} // namespace Quillory
