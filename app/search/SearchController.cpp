/*
 * Turns typing, keys, clicks and changes of the journal into one of two contents for the results
 * list: the answer to a query, or a day's entries in earlier years. A query goes out through
 * submit(), which keeps the generation number the service gives back, and resultsReady() lets in
 * only an answer bearing that number. When the corpus changes, corpusChanged() asks again, or
 * leaves a flag for showPane() if the pane is hidden. showStatus() reads the model, so it has to
 * run after the list's content was changed.
 */
#include "app/search/SearchController.h"

#include "app/search/CalendarMarks.h"
#include "app/search/SearchPane.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "search/SearchResultsModel.h"
#include "search/SearchService.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace Quillory {

SearchController::SearchController(const QString &journal, const Controls &controls,
                                   std::function<bool(const QByteArray &title)> inTree, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_service(new SearchService(journal, QString(), this))
    , m_model(new SearchResultsModel(std::move(inTree), this))
    , m_marks(new CalendarMarks(
          controls.calendar, [this](QDate day) { return m_service->snapshot()->hasEntryOn(day); }, this))
{
    m_controls.pane->ResultsList->setModel(m_model);
    bindHandlers();
    // From here on the field's events pass through eventFilter() first, which is how the first
    // paint, the focus and the list's keys are noticed.
    m_controls.field->installEventFilter(this);
    showStatus();
}

void SearchController::bindHandlers()
{
    SearchPane *pane = m_controls.pane;
    // textChanged carries committed text only: what an input method is
    // still composing is no query yet.
    ErrorBox::connect(m_controls.field, &QLineEdit::textChanged, this, &SearchController::SearchEditChange);
    ErrorBox::connect(pane->ResultsList, &QListView::clicked, this, &SearchController::ResultsListClick);
    ErrorBox::connect(pane->ResultsList, &QListView::activated, this, &SearchController::ResultsListClick);
    ErrorBox::connect(pane->KanaCheckBox, &QCheckBox::clicked, this, &SearchController::KanaCheckBoxClick);
    ErrorBox::connect(pane->CloseButton, &QToolButton::clicked, this, &SearchController::CloseButtonClick);
    ErrorBox::connect(m_controls.searchCommand, &QAction::triggered, this, &SearchController::SearchViewMenuItemClick);
    ErrorBox::connect(m_controls.onThisDayCommand, &QAction::triggered, this,
                      &SearchController::OnThisDayViewMenuItemClick);

    connect(m_service, &SearchService::resultsReady, this, &SearchController::resultsReady);
    connect(m_service, &SearchService::corpusChanged, this, &SearchController::corpusChanged);
    connect(m_service, &SearchService::sweepingChanged, this, [this] { showStatus(); });
    connect(m_service, &SearchService::progress, this, [this](int done, int total) {
        m_progressDone = done;
        m_progressTotal = total;
        showStatus();
    });
    // Another program may have written while this one was not looked at.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The program can become active before the field has painted; without m_started the
        // recheck would then come ahead of the service's start.
        if (state == Qt::ApplicationActive && m_started)
            m_service->recheck();
    });
}

void SearchController::start()
{
    // Set before the timer is queued, so that another paint arriving before it fires does not
    // start the service a second time. The zero timer lets the running paint event finish first.
    m_started = true;
    QTimer::singleShot(0, m_service, &SearchService::start);
    Q_EMIT started();
}

void SearchController::setSweepObserver(JournalSweep::Observer observer)
{
    m_service->setObserver(std::move(observer));
}

bool SearchController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_controls.field)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        // After the window's first paint, of which the field's is a part,
        // not before it: reading the cache and the folder must not hold
        // the window back.
        if (!m_started)
            start();
        return false;
    case QEvent::FocusIn:
        // The event is only watched: returning false leaves the field to handle its focus as
        // usual.
        showPane();
        return false;
    case QEvent::KeyPress: {
        bool handled = false;
        // handled stays false unless the handler returns a value, so a key whose handler throws is
        // not reported as used up.
        ErrorBox::guard([&] { handled = SearchEditKeyDown(static_cast<QKeyEvent *>(event)); });
        return handled;
    }
    default:
        return false;
    }
}

void SearchController::takeSaved(const QString &path, QByteArrayView bytes)
{
    m_service->takeSaved(path, bytes);
}

void SearchController::treeChanged()
{
    m_model->treeChanged();
}

void SearchController::showPane()
{
    SearchPane *pane = m_controls.pane;
    if (pane->isVisible())
        return;
    pane->show();
    // The answer in the list is as old as the corpus it came from: asked
    // again if the journal changed while the pane was away.
    const bool stale = std::exchange(m_changedWhileHidden, false);
    // An empty field needs no flag, since showOnThisDay() takes the service's snapshot anew each
    // time. With text in the field and no change meanwhile, the list keeps the answer it had.
    if (m_controls.field->text().isEmpty())
        showOnThisDay();
    else if (stale)
        refresh();
    showStatus();
}

void SearchController::hidePane()
{
    m_controls.pane->hide();
}

void SearchController::SearchEditChange()
{
    // The query below is asked of the corpus as it is now.
    m_changedWhileHidden = false;
    // Because the flag is already cleared, showPane() does not submit the same text that submit()
    // sends right after it.
    showPane();
    submit();
}

SearchQuery SearchController::query() const
{
    return SearchQuery(m_controls.field->text(), m_controls.pane->KanaCheckBox->isChecked());
}

void SearchController::lookAt(QDate day)
{
    if (day == m_day)
        return;
    // Remembered even while the pane is away or a query stands: showOnThisDay() reads m_day the
    // next time it fills the list.
    m_day = day;
    if (m_controls.pane->isVisible() && query().isEmpty()) {
        showOnThisDay();
        showStatus();
    }
}

void SearchController::submit()
{
    const SearchQuery query = this->query();
    if (query.isEmpty()) {
        // Nothing to look for: a query still running is overtaken too.
        m_generation = m_service->search(query);
        showOnThisDay();
        showStatus();
        return;
    }
    // The number is known only once search() returns. An answer emitted from inside that call
    // would still meet the old m_generation and be dropped by resultsReady().
    m_generation = m_service->search(query);
}

void SearchController::resultsReady(std::shared_ptr<const SearchResults> results)
{
    // An answer can arrive after further typing: with m_generation at 5, an answer numbered 4 is
    // dropped and the list stays as it is. The answer to an empty query is dropped too, because
    // submit() has already filled the list with the day's entries.
    if (results->generation != m_generation || results->query.isEmpty())
        return;
    QListView *list = m_controls.pane->ResultsList;
    // The row a person moved to stays chosen when the answer is renewed.
    QByteArray chosen;
    if (m_model->showsResults() && list->currentIndex().isValid())
        chosen = list->currentIndex().data(SearchResultsModel::TitleRole).toByteArray();
    // Every answer's rows are alike: the list then measures one row, not
    // tens of thousands.
    list->setUniformItemSizes(true);
    m_model->showResults(std::move(results));
    // The chosen row is found again by title, as its number may differ in the new answer: an entry
    // that moved from row 3 to row 5 stays chosen at 5. If it is gone, or none was chosen, the
    // first entry is taken.
    const int kept = chosen.isEmpty() ? -1 : m_model->rowOf(chosen);
    choose(kept >= 0 ? kept : m_model->firstEntryRow());
    showStatus();
    // results was moved into the model above and can't be read here; m_generation equals its
    // number by the check at the top.
    Q_EMIT resultsShown(m_generation);
}

void SearchController::choose(int row)
{
    // A negative row means there is nothing to choose, and the list's current row is left alone.
    if (row < 0)
        return;
    QListView *list = m_controls.pane->ResultsList;
    list->setCurrentIndex(m_model->index(row));
    list->scrollTo(m_model->index(row));
}

void SearchController::corpusChanged()
{
    // Done before the pane is looked at: the calendar's marks do not depend on whether the results
    // are showing.
    m_marks->refresh();
    if (m_controls.pane->isHidden()) {
        // Nobody looks at the list: the search waits until it is shown.
        m_changedWhileHidden = true;
        return;
    }
    refresh();
}

void SearchController::refresh()
{
    if (m_controls.field->text().trimmed().isEmpty())
        showOnThisDay();
    else
        submit();
}

void SearchController::showOnThisDay()
{
    // A heading above a few entries: rows of two heights.
    m_controls.pane->ResultsList->setUniformItemSizes(false);
    // Read at each call, so that after midnight the next filling goes by the new date. It stands
    // in for m_day until lookAt() has given a valid day.
    const QDate today = Clock::today();
    m_model->showOnThisDay(m_service->snapshot(), m_day.isValid() ? m_day : today, today);
}

void SearchController::showStatus()
{
    SearchPane *pane = m_controls.pane;
    const bool sweeping = m_service->isSweeping();
    pane->Progress->setVisible(sweeping);
    if (sweeping) {
        // Until the first progress report the total is 0, and a range from 0 to 0 makes
        // QProgressBar show a busy bar without a measure.
        pane->Progress->setRange(0, m_progressTotal);
        pane->Progress->setValue(m_progressDone);
    }
    QString status;
    if (m_model->showsResults()) {
        const int found = m_model->rowCount();
        // Entries are counted in 件, the places in them in か所.
        status = found > 0 ? QStringLiteral("%1件の日記に%2見つかりました")
                                 .arg(found)
                                 .arg(SearchResultsModel::matchesText(m_model->matchCount()))
                           : QStringLiteral("見つかりませんでした");
        if (sweeping)
            status += QStringLiteral("（日記を読み込み中のため、まだ増えることがあります）");
    } else if (sweeping) {
        status = m_progressTotal > 0
                     ? QStringLiteral("日記を読み込んでいます（%1／%2）").arg(m_progressDone).arg(m_progressTotal)
                     : QStringLiteral("日記を読み込んでいます…");
    } else {
        status = QStringLiteral("探す言葉を入力してください。空白で区切ると、すべての言葉を含む日記を探します。");
    }
    pane->StatusLabel->setText(status);
}

bool SearchController::SearchEditKeyDown(QKeyEvent *event)
{
    QListView *list = m_controls.pane->ResultsList;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The field keeps the caret; the list moves.
        const int page = std::max(1, list->viewport()->height() / std::max(1, list->sizeHintForRow(0)));
        const int by = event->key() == Qt::Key_Up       ? -1
                       : event->key() == Qt::Key_Down   ? 1
                       : event->key() == Qt::Key_PageUp ? -page
                                                        : page;
        // With no current row the step begins at -1, just before the first row.
        choose(m_model->step(list->currentIndex().isValid() ? list->currentIndex().row() : -1, by));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QModelIndex current = list->currentIndex();
        // Enter works without a chosen row: if the current one is missing or opens no entry, a
        // heading for instance, the first entry is opened.
        openRow(current.isValid() && m_model->opensEntry(current.row()) ? current.row() : m_model->firstEntryRow());
        return true;
    }
    case Qt::Key_Escape:
        // Escape works in two stages: the first press empties the field, which through textChanged
        // brings back the day's entries, and the next one closes the pane.
        if (!m_controls.field->text().isEmpty()) {
            m_controls.field->clear();
        } else {
            hidePane();
            Q_EMIT dismissed();
        }
        return true;
    default:
        return false;
    }
}

void SearchController::ResultsListClick(const QModelIndex &index)
{
    if (index.isValid())
        openRow(index.row());
}

void SearchController::KanaCheckBoxClick()
{
    // With nothing but blanks in the field there is no query for the box to alter.
    if (!m_controls.field->text().trimmed().isEmpty())
        submit();
}

void SearchController::CloseButtonClick()
{
    hidePane();
}

void SearchController::SearchViewMenuItemClick()
{
    // Called outright because a field that already has the focus gets no FocusIn event, and
    // eventFilter() would then not show the pane.
    showPane();
    m_controls.field->setFocus(Qt::ShortcutFocusReason);
    m_controls.field->selectAll();
}

void SearchController::OnThisDayViewMenuItemClick()
{
    // Clearing a field that holds text already fills the list through textChanged. An empty field
    // emits nothing, so the calls below do the same work themselves.
    m_controls.field->clear();
    showPane();
    showOnThisDay();
    showStatus();
    QListView *list = m_controls.pane->ResultsList;
    const int row = m_model->firstEntryRow();
    if (row >= 0)
        list->setCurrentIndex(m_model->index(row));
    list->setFocus(Qt::ShortcutFocusReason);
}

void SearchController::openRow(int row)
{
    if (!m_model->opensEntry(row))
        return;
    const QByteArray title = m_model->index(row).data(SearchResultsModel::TitleRole).toByteArray();
    const SearchResults *results = m_model->results();
    // The query is the one the list answers, not the field's present text, which may be ahead of
    // it. In the list of a day's entries results() is null and an empty query goes out.
    Q_EMIT openRequested(title, results ? results->query : SearchQuery());
}

} // namespace Quillory
