#pragma once

#include "app/HintInfo.h"
#include "entries/core/RecoveryCheck.h"
#include "search/MatchStep.h"

#include <QByteArray>
#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QToolButton;

namespace Quillory {

class DatePicker;
class EntryWindows;
class GuideWindow;
class HistoryRecorder;
class StartHint;
class WindowListMenu;
class MainWindowPlacement;
class MessageBar;
class HintDispatcher;
class KeptVersionsWindow;
struct KeptVersion;
class DateTreeView;
class TreeImages;
class SearchController;
class SearchPane;
class SearchQuery;
class TMemoForm;
class TreeNode;
class TreeNodes;

// The main window: the date tree on the left, the entry windows in the
// frame on the right, the toolbar above. Building it loads the tree and the
// settings; destroying it saves them and every entry window.
class TMainForm final : public QMainWindow
{
    Q_OBJECT

public:
    // The journal folder is the working directory; its path names the
    // journal to what the program keeps of it elsewhere.
    explicit TMainForm(const QString &journal, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Shared operations.
    void SelectDateNode(QDate date);
    QByteArray NodeTitle(const TreeNode *node) const;
    void OpenDateEntry(QDate date);
    void OpenEntry(const QByteArray &title);
    void ShowAbout();

    // Handlers.
    void SpeedButtonClick();
    void DateTimePickerCloseUp();
    void TreeViewClick();
    void FormPaint();
    void DeleteNodeMenuItemClick();
    void EditNodeMenuItemClick();
    void FontSizeEditChange();
    void WordWrapViewMenuItemClick();
    void NextMatchViewMenuItemClick();
    void PreviousMatchViewMenuItemClick();
    void TileWindowMenuItemClick();
    void CascadeWindowMenuItemClick();
    void CloseAllWindowMenuItemClick();
    void TemplatesViewMenuItemClick();
    void GuideMenuItemClick();
    void CloseMenuItemClick();
    void AboutMenuItemClick();
    void BackUpFileMenuItemClick();
    void KeptVersionsViewMenuItemClick();
    void ApplicationShowHint(QString &HintStr, bool &CanShow, HintInfo &HintInfo);

    const QString &journal() const { return m_journal; }
    TreeNode *selectedNode() const;
    // What start-up found that the person must hear of (a damaged index
    // kept aside), once; empty when there is nothing.
    QString startNotice() const { return m_startNotice; }

    // Writes the recovery copy of every entry window with changes it does
    // not hold yet: when the program is asked to end.
    void keepRecoveryCopies();
    // Brings the window (and a box it shows) in front of the others: a
    // later start on the same journal folder asked for it.
    void comeForward();
    // Opens the entry of a recovery copy left by an earlier run with the
    // copy's text as unsaved changes. When the file changed after the copy
    // was made, the file's text is first kept beside it; the returned text
    // says where (empty otherwise). AppError when the text cannot go into
    // a window.
    QString restoreRecoveryCopy(const RecoveryCheck::Offer &offer);

    // Controls, by their designed names.
    QFrame *ControlBar;
    QFrame *Panel;
    QToolButton *SpeedButton;
    QLabel *Label;
    DatePicker *DateTimePicker;
    QLabel *FontSizeLabel;
    QLineEdit *FontSizeEdit;
    QFrame *VerticalSplitter;
    QFrame *TreePanel;
    QFrame *HeadPanel;
    QFrame *BodyPanel;
    DateTreeView *TreeView;
    QMdiArea *ClientArea;
    // The search, beside the designed controls.
    QLabel *SearchLabel;
    QLineEdit *SearchEdit;
    SearchPane *SearchResults;
    // What a command did, or a lasting state of the journal, said without
    // a box to answer.
    MessageBar *NoticeBar;

    QMenu *FileMenuItem;
    QAction *BackUpFileMenuItem;
    QAction *CloseMenuItem;
    QMenu *ViewMenuItem;
    QAction *WordWrapViewMenuItem;
    QAction *SearchViewMenuItem;
    QAction *OnThisDayViewMenuItem;
    QAction *KeptVersionsViewMenuItem;
    QAction *NextMatchViewMenuItem;
    QAction *PreviousMatchViewMenuItem;
    QAction *TemplatesViewMenuItem;
    QMenu *WindowMenuItem;
    QAction *TileWindowMenuItem;
    QAction *CascadeWindowMenuItem;
    QAction *CloseAllWindowMenuItem;
    QMenu *HelpMenuItem;
    QAction *GuideMenuItem;
    QAction *AboutMenuItem;

    TreeImages *ImageList;
    QMenu *PopupMenu;
    QAction *DeleteNodeMenuItem;
    QAction *EditNodeMenuItem;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildLayout();
    void buildMenus();
    void bindHandlers();
    // Every control within reach of Tab and of an Alt key.
    void bindKeys();
    void readSettings();
    void shutDown();
    // Expands the node's parents, selects it and scrolls it into view.
    void revealNode(TreeNode *node);
    // A result the search chose: the entry opened as a click on its day
    // opens it (a day the tree lacks added as the Today command adds it),
    // with the query's first match selected.
    void openSearchResult(const QByteArray &title, const SearchQuery &query);
    // A kept version chosen in the list: its entry opened as a click on
    // its day opens it, with the version shown beside the window.
    void openKeptVersion(const KeptVersion &version);
    // Selects the next (or previous) match of the search's query in the
    // entry window in front, and says so when it went round or found none.
    void stepToMatch(MatchStep::Direction direction);

    const QString m_journal;
    TreeNodes *m_nodes;
    std::unique_ptr<EntryWindows> m_windows;
    MainWindowPlacement *m_placement;
    HintDispatcher *m_hints = nullptr;
    SearchController *m_search = nullptr;
    // Made after the search, so that it goes after the search's threads
    // that tell it what they read.
    HistoryRecorder *m_history = nullptr;
    KeptVersionsWindow *m_keptVersions = nullptr;
    StartHint *m_startHint = nullptr;
    WindowListMenu *m_windowList = nullptr;
    GuideWindow *m_guide = nullptr;
    QString m_startNotice;
};

extern TMainForm *MainForm;

} // namespace Quillory
