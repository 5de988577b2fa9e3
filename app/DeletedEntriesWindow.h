#pragma once

#include "history/HistoryStore.h"
#include "history/HistoryVersion.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QSet>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace Quillory {

// The journal's entries whose files are gone, as the history last saw
// them: which day, when it was noticed, how large, the last text to read,
// and a way to put that text back where the file was (HistoryRestore: never
// over a file that is there now). The window reads the history on a
// connection of its own and never writes it: a restore is reported by
// restored(), for whoever keeps the history.
class DeletedEntriesWindow final : public QDialog
{
    Q_OBJECT

public:
    // journal: the journal folder, absolute. storeFile: its history
    // (HistoryStore::pathFor).
    DeletedEntriesWindow(const QString &journal, const QString &storeFile, QWidget *parent = nullptr);

    QLabel *SummaryLabel;
    QTreeWidget *EntryTree;
    QLabel *StateLabel;
    QPlainTextEdit *EntryText;
    QPushButton *RestoreButton;
    QPushButton *RefreshButton;

public Q_SLOTS:
    // Reads the list again, keeping the selected entry selected.
    void refresh();

Q_SIGNALS:
    // The entry's file at path (below the journal folder, in the file
    // system's bytes) holds bytes again.
    void restored(const QByteArray &title, const QByteArray &path, const QByteArray &bytes);

private:
    void showSelected();
    void restoreSelected();
    const HistoryVersion *selected() const;

    const QString m_journal;
    const QString m_storeFile;
    HistoryStore m_store;
    QList<HistoryVersion> m_entries;
    // Restored by this window: the history may not have heard of it yet.
    QSet<qint64> m_restored;
};

} // namespace Quillory
