#pragma once

#include "entries/core/KeptVersion.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Quillory {

// Every other version the journal's entries have kept, newest first: what
// it is, of which day, when it was made, how large, and for a discarded
// copy until when it stays. Opening one opens its entry with the version
// shown beside it. Where the program keeps a version is never shown.
class KeptVersionsWindow final : public QDialog
{
    Q_OBJECT

public:
    // journal: the journal folder, the working directory.
    explicit KeptVersionsWindow(const QString &journal, QWidget *parent = nullptr);

    // Looks for the versions again.
    void refresh();

    QLabel *SummaryLabel;
    QTreeWidget *VersionTree;
    QPushButton *OpenButton;
    QPushButton *RefreshButton;

Q_SIGNALS:
    // The person asked to see the version in its entry's window.
    void openRequested(const Quillory::KeptVersion &version);

private:
    void openSelected();

    QString m_journal;
    QList<KeptVersion> m_versions;
};

} // namespace Quillory
