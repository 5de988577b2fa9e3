#pragma once

#include "entries/core/EntryText.h"
#include "history/HistoryStore.h"
#include "history/HistoryVersion.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace Quillory {

class EntryDocument;

// Every version of one open entry the journal's history holds, newest
// first: when, who wrote it and how large; the selected one's text
// read-only, whether it is the window's text and how the two differ; and a
// way to take it into the window as an unsaved change that undo takes back.
// The window reads the history on a connection of its own and never
// writes it.
class HistoryDialog final : public QDialog
{
    Q_OBJECT

public:
    // storeFile: the journal's history (HistoryStore::pathFor).
    HistoryDialog(EntryDocument *document, const QString &storeFile, QWidget *parent = nullptr);

    // How a version is named to the person: "2000/11/20 10:15:00 の版（復元）".
    static QString describe(const HistoryVersion &version);
    // Its time as the list shows it, in local time.
    static QString timeText(const QDateTime &time);

    QLabel *SummaryLabel;
    QTreeWidget *VersionList;
    QLabel *StateLabel;
    QTabWidget *Pages;
    QPlainTextEdit *VersionText;
    QLabel *SameLabel;
    QPlainTextEdit *DifferenceText;
    QPushButton *TakeButton;

public Q_SLOTS:
    // Reads the entry's versions again (new ones arrived), keeping the
    // selected one selected.
    void refresh();

private:
    void showSelected();
    void take();
    const HistoryVersion *selected() const;

    EntryDocument *m_document;
    const QString m_storeFile;
    HistoryStore m_store;
    QList<HistoryVersion> m_versions;
    // The selected version's text; nothing when it is no longer kept.
    std::optional<EntryText::Read> m_read;
};

} // namespace Quillory
