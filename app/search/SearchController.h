#pragma once

#include "search/SearchQuery.h"
#include "search/SearchResults.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include <memory>

class QKeyEvent;
class QModelIndex;

namespace Quillory {

class CalendarMarks;
class SearchResultsModel;
class SearchService;
class TMainForm;

// The main window's search: the search field, the results pane, the two
// commands of the View menu and the marks in the date picker's calendar,
// over the search service of the journal folder. The service starts once the
// window has painted, so that start-up is not slowed; it looks at the
// folder again whenever the window becomes active.
class SearchController final : public QObject
{
    Q_OBJECT

public:
    explicit SearchController(TMainForm *form);
    ~SearchController() override;

    SearchService *service() const { return m_service; }
    SearchResultsModel *model() const { return m_model; }

    // Handlers.
    void SearchEditChange();
    bool SearchEditKeyDown(QKeyEvent *event);
    void ResultsListClick(const QModelIndex &index);
    void KanaCheckBoxClick();
    void CloseButtonClick();
    void SearchViewMenuItemClick();
    void OnThisDayViewMenuItemClick();

    // An entry file the program saved (relative to the journal folder),
    // with the bytes it now holds: searched at once.
    void takeSaved(const QString &path, QByteArrayView bytes);

    // Opens the entry of a row of the results list, as a click does.
    void openRow(int row);
    // Opens an entry as a result does: its day selected in the tree (added
    // as the Today command adds it when missing), its window brought
    // forward, the query's first match selected and scrolled into view.
    void openEntry(const QByteArray &title, const SearchQuery &query);

Q_SIGNALS:
    // The results list shows the answer to the query of this generation.
    void resultsShown(quint64 generation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void showPane();
    void hidePane();
    void submit();
    // The list's answer asked again of what the search knows now.
    void refresh();
    void resultsReady(std::shared_ptr<const SearchResults> results);
    void corpusChanged();
    void showStatus();
    void showOnThisDay();
    bool inTree(const QByteArray &title) const;

    TMainForm *m_form;
    SearchService *m_service;
    SearchResultsModel *m_model;
    CalendarMarks *m_marks;
    quint64 m_generation = 0; // of the query last submitted
    bool m_started = false;
    bool m_changedWhileHidden = false;
    int m_progressDone = 0;
    int m_progressTotal = 0;
};

} // namespace Quillory
