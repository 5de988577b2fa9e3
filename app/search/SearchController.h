#pragma once

#include "search/JournalSweep.h"
#include "search/SearchQuery.h"
#include "search/SearchResults.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QCalendarWidget;
class QKeyEvent;
class QLineEdit;
class QModelIndex;

namespace Quillory {

class CalendarMarks;
class SearchPane;
class SearchResultsModel;
class SearchService;

// The search: the field, the results pane, the two commands of the View
// menu and the marks in the date picker's calendar, over the search service
// of a journal folder. The service starts once the field has painted, so
// that start-up is not slowed; it looks at the folder again whenever the
// program becomes active. What is chosen is asked for, not done: opening an
// entry is the main window's.
class SearchController final : public QObject
{
    Q_OBJECT

public:
    // What the search drives.
    struct Controls
    {
        QLineEdit *field = nullptr;
        SearchPane *pane = nullptr;
        QAction *searchCommand = nullptr;
        QAction *onThisDayCommand = nullptr;
        QCalendarWidget *calendar = nullptr;
    };

    // inTree says whether the tree has a node for a title.
    SearchController(const QString &journal, const Controls &controls,
                     std::function<bool(const QByteArray &title)> inTree, QObject *parent);

    // Handlers.
    void SearchEditChange();
    bool SearchEditKeyDown(QKeyEvent *event);
    void ResultsListClick(const QModelIndex &index);
    void KanaCheckBoxClick();
    void CloseButtonClick();
    void SearchViewMenuItemClick();
    void OnThisDayViewMenuItemClick();

    // The program saved an entry file (named relative to the journal
    // folder): it is searched in its new form at once.
    void takeSaved(const QString &path, QByteArrayView bytes);
    // The tree changed: whether a result's day is in it may have too.
    void treeChanged();
    // Hears what every sweep of the journal folder finds, on the sweep's
    // thread. Set it before the window's first paint.
    void setSweepObserver(JournalSweep::Observer observer);
    // The day the main window looks at (its date picker's): while the field
    // is empty the pane shows that day in earlier years. Until it is told,
    // the day is today's.
    void lookAt(QDate day);
    // What the field asks for now, with the kana box: what the keys that
    // step through an opened entry's matches look for.
    SearchQuery query() const;

Q_SIGNALS:
    // A result was chosen: its entry is to be opened with the query's first
    // match selected (an empty query selects nothing).
    void openRequested(const QByteArray &title, const SearchQuery &query);
    // Escape in an empty field: the pane went, and the keyboard goes back
    // to the entry or the tree.
    void dismissed();
    // The results list shows the answer to the query of this generation.
    void resultsShown(quint64 generation);
    // The search began its work on the disk, after the window's first
    // paint: what reads the journal in the background may begin too.
    void started();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void start();
    void showPane();
    void hidePane();
    void submit();
    // The list's answer asked again of what the search knows now.
    void refresh();
    void resultsReady(std::shared_ptr<const SearchResults> results);
    void corpusChanged();
    void showStatus();
    void showOnThisDay();
    void choose(int row);
    // Opens the entry of a row of the results list, as a click does.
    void openRow(int row);

    const Controls m_controls;
    SearchService *m_service;
    SearchResultsModel *m_model;
    CalendarMarks *m_marks;
    QDate m_day; // looked at; today's while invalid
    quint64 m_generation = 0; // of the query last submitted
    bool m_started = false;
    bool m_changedWhileHidden = false;
    int m_progressDone = 0;
    int m_progressTotal = 0;
};

} // namespace Quillory
