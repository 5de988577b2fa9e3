#include "app/search/SearchController.h"

#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/NodeLookup.h"
#include "app/core/TreeNodes.h"
#include "app/search/CalendarMarks.h"
#include "app/search/SearchPane.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/core/EntryTitle.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "search/CorpusSearch.h"
#include "search/EntryRecord.h"
#include "search/SearchResultsModel.h"
#include "search/SearchService.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace Quillory {

SearchController::SearchController(TMainForm *form)
    : QObject(form)
    , m_form(form)
    , m_service(new SearchService(form->journal(), QString(), this))
    , m_model(new SearchResultsModel([this](const QByteArray &title) { return inTree(title); }, this))
    , m_marks(new CalendarMarks(
          form->DateTimePicker->calendarWidget(), [this](QDate day) { return m_service->snapshot()->hasEntryOn(day); },
          this))
{
    m_form->SearchResults->ResultsList->setModel(m_model);
    bindHandlers();
    m_form->installEventFilter(this);
    m_form->SearchEdit->installEventFilter(this);
    showStatus();
}

SearchController::~SearchController() = default;

void SearchController::takeSaved(const QString &path, QByteArrayView bytes)
{
    // Entry files are named relative to the journal folder, the service's.
    m_service->takeSaved(path, bytes);
}

void SearchController::bindHandlers()
{
    SearchPane *pane = m_form->SearchResults;
    // textChanged carries committed text only: what an input method is
    // still composing is no query yet.
    ErrorBox::connect(m_form->SearchEdit, &QLineEdit::textChanged, this, &SearchController::SearchEditChange);
    ErrorBox::connect(pane->ResultsList, &QListView::clicked, this, &SearchController::ResultsListClick);
    ErrorBox::connect(pane->ResultsList, &QListView::activated, this, &SearchController::ResultsListClick);
    ErrorBox::connect(pane->KanaCheckBox, &QCheckBox::clicked, this, &SearchController::KanaCheckBoxClick);
    ErrorBox::connect(pane->CloseButton, &QToolButton::clicked, this, &SearchController::CloseButtonClick);
    ErrorBox::connect(m_form->SearchViewMenuItem, &QAction::triggered, this,
                      &SearchController::SearchViewMenuItemClick);
    ErrorBox::connect(m_form->OnThisDayViewMenuItem, &QAction::triggered, this,
                      &SearchController::OnThisDayViewMenuItemClick);

    connect(m_service, &SearchService::resultsReady, this, &SearchController::resultsReady);
    connect(m_service, &SearchService::corpusChanged, this, &SearchController::corpusChanged);
    connect(m_service, &SearchService::sweepingChanged, this, [this] { showStatus(); });
    connect(m_service, &SearchService::progress, this, [this](int done, int total) {
        m_progressDone = done;
        m_progressTotal = total;
        showStatus();
    });
    // Whether a result's day is in the tree follows the tree.
    TreeNodes *nodes = m_form->nodes();
    for (auto signal : {&TreeNodes::rowsInserted, &TreeNodes::rowsRemoved})
        connect(nodes, signal, m_model, &SearchResultsModel::treeChanged);
    connect(nodes, &TreeNodes::dataChanged, m_model, &SearchResultsModel::treeChanged);
    connect(nodes, &TreeNodes::modelReset, m_model, &SearchResultsModel::treeChanged);
}

bool SearchController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        if (event->type() == QEvent::Paint && !m_started) {
            // After the first paint, not before it: reading the cache and
            // the folder must not hold the window back.
            m_started = true;
            QTimer::singleShot(0, m_service, &SearchService::start);
        } else if (event->type() == QEvent::WindowActivate && m_started) {
            // Another program may have written while this one was not
            // looked at.
            m_service->recheck();
        }
        return false;
    }
    if (watched == m_form->SearchEdit) {
        if (event->type() == QEvent::FocusIn)
            showPane();
        if (event->type() == QEvent::KeyPress) {
            bool handled = false;
            ErrorBox::guard([&] { handled = SearchEditKeyDown(static_cast<QKeyEvent *>(event)); });
            return handled;
        }
    }
    return false;
}

void SearchController::showPane()
{
    SearchPane *pane = m_form->SearchResults;
    if (pane->isVisible())
        return;
    pane->show();
    // The answer in the list is as old as the corpus it came from: asked
    // again if the journal changed while the pane was away.
    const bool stale = std::exchange(m_changedWhileHidden, false);
    if (m_form->SearchEdit->text().isEmpty())
        showOnThisDay();
    else if (stale)
        refresh();
    showStatus();
}

void SearchController::hidePane()
{
    m_form->SearchResults->hide();
}

void SearchController::SearchEditChange()
{
    // The query below is asked of the corpus as it is now.
    m_changedWhileHidden = false;
    showPane();
    submit();
}

void SearchController::submit()
{
    const SearchQuery query(m_form->SearchEdit->text(), m_form->SearchResults->KanaCheckBox->isChecked());
    if (query.isEmpty()) {
        // Nothing to look for: a query still running is overtaken too.
        m_generation = m_service->search(query);
        showOnThisDay();
        showStatus();
        return;
    }
    m_generation = m_service->search(query);
}

void SearchController::resultsReady(std::shared_ptr<const SearchResults> results)
{
    if (results->generation != m_generation || results->query.isEmpty())
        return;
    QListView *list = m_form->SearchResults->ResultsList;
    // The row a person moved to stays chosen when the answer is renewed.
    QByteArray chosen;
    if (m_model->showsResults() && list->currentIndex().isValid())
        chosen = list->currentIndex().data(SearchResultsModel::TitleRole).toByteArray();
    // Every answer's rows are alike: the list then measures one row, not
    // tens of thousands.
    list->setUniformItemSizes(true);
    m_model->showResults(std::move(results));
    int row = m_model->firstEntryRow();
    if (!chosen.isEmpty()) {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_model->index(r).data(SearchResultsModel::TitleRole).toByteArray() == chosen) {
                row = r;
                break;
            }
        }
    }
    if (row >= 0) {
        list->setCurrentIndex(m_model->index(row));
        list->scrollTo(m_model->index(row));
    }
    showStatus();
    Q_EMIT resultsShown(m_generation);
}

void SearchController::corpusChanged()
{
    m_marks->refresh();
    if (m_form->SearchResults->isHidden()) {
        // Nobody looks at the list: the search waits until it is shown.
        m_changedWhileHidden = true;
        return;
    }
    refresh();
}

void SearchController::refresh()
{
    if (m_form->SearchEdit->text().trimmed().isEmpty())
        showOnThisDay();
    else
        submit();
}

void SearchController::showOnThisDay()
{
    // A heading above a few entries: rows of two heights.
    m_form->SearchResults->ResultsList->setUniformItemSizes(false);
    m_model->showOnThisDay(m_service->snapshot(), Clock::today());
}

void SearchController::showStatus()
{
    SearchPane *pane = m_form->SearchResults;
    const bool sweeping = m_service->isSweeping();
    pane->Progress->setVisible(sweeping);
    if (sweeping) {
        pane->Progress->setRange(0, m_progressTotal);
        pane->Progress->setValue(m_progressDone);
    }
    QString status;
    if (m_model->showsResults()) {
        const int found = m_model->rowCount();
        status = found > 0 ? QStringLiteral("%1件の日記が見つかりました").arg(found)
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
    QListView *list = m_form->SearchResults->ResultsList;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The field keeps the caret; the list moves.
        const int rows = m_model->rowCount();
        if (rows == 0)
            return true;
        int row = list->currentIndex().isValid() ? list->currentIndex().row() : m_model->firstEntryRow() - 1;
        const int page = std::max(1, list->viewport()->height() / std::max(1, list->sizeHintForRow(0)));
        const int step = event->key() == Qt::Key_Up       ? -1
                         : event->key() == Qt::Key_Down   ? 1
                         : event->key() == Qt::Key_PageUp ? -page
                                                          : page;
        int next = std::clamp(row + step, 0, rows - 1);
        // Past headings and notes, in the direction of the move.
        while (!m_model->opensEntry(next) && next + (step > 0 ? 1 : -1) >= 0 && next + (step > 0 ? 1 : -1) < rows)
            next += step > 0 ? 1 : -1;
        if (m_model->opensEntry(next)) {
            list->setCurrentIndex(m_model->index(next));
            list->scrollTo(m_model->index(next));
        }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QModelIndex current = list->currentIndex();
        openRow(current.isValid() && m_model->opensEntry(current.row()) ? current.row() : m_model->firstEntryRow());
        return true;
    }
    case Qt::Key_Escape:
        if (!m_form->SearchEdit->text().isEmpty()) {
            m_form->SearchEdit->clear();
        } else {
            hidePane();
            if (TMemoForm *memo = MemoForm)
                memo->Memo->setFocus(Qt::ShortcutFocusReason);
            else
                m_form->TreeView->setFocus(Qt::ShortcutFocusReason);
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
    if (!m_form->SearchEdit->text().trimmed().isEmpty())
        submit();
}

void SearchController::CloseButtonClick()
{
    hidePane();
}

void SearchController::SearchViewMenuItemClick()
{
    showPane();
    m_form->SearchEdit->setFocus(Qt::ShortcutFocusReason);
    m_form->SearchEdit->selectAll();
}

void SearchController::OnThisDayViewMenuItemClick()
{
    m_form->SearchEdit->clear();
    showPane();
    showOnThisDay();
    showStatus();
    QListView *list = m_form->SearchResults->ResultsList;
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
    openEntry(title, results ? results->query : SearchQuery());
}

void SearchController::openEntry(const QByteArray &title, const SearchQuery &query)
{
    const qint64 day = EntryRecord::dayOf(title);
    const QDate date = day ? QDate::fromJulianDay(day) : QDate();
    if (date.isValid() && EntryTitle::forDate(date) == title) {
        m_form->SelectDateNode(date);
    } else if (TreeNode *node = NodeLookup::byTitle(*m_form->nodes(), title)) {
        const QModelIndex index = m_form->nodes()->indexOf(node);
        for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
            m_form->TreeView->expand(i);
        m_form->TreeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_form->TreeView->scrollTo(index);
    }
    m_form->OpenEntry(title);
    TMemoForm *window = nullptr;
    for (TMemoForm *f : m_form->entryWindows()) {
        if (f->Title() == title)
            window = f;
    }
    if (!window || query.isEmpty())
        return;
    // Looked for in what the window shows, which is the file's text unless
    // it was changed there and not yet saved.
    const std::optional<CorpusSearch::Match> match = CorpusSearch::firstIn(window->Memo->text(), query);
    if (!match)
        return;
    QTextCursor cursor(window->Memo->document());
    cursor.setPosition(int(match->position));
    cursor.setPosition(int(match->position + match->length), QTextCursor::KeepAnchor);
    window->Memo->setTextCursor(cursor);
    window->Memo->ensureCursorVisible();
}

bool SearchController::inTree(const QByteArray &title) const
{
    return NodeLookup::byTitle(*m_form->nodes(), title) != nullptr;
}

} // namespace Quillory
