#include "app/FMain.h"

#include "about/FAbout.h"
#include "about/GuideWindow.h"
#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/EntryWindows.h"
#include "app/HintDispatcher.h"
#include "app/KeptVersionsWindow.h"
#include "app/MainWindowPlacement.h"
#include "app/MessageBar.h"
#include "app/StartHint.h"
#include "app/TreeImages.h"
#include "app/WindowArrangement.h"
#include "app/WindowListMenu.h"
#include "app/backup/ArchiverSession.h"
#include "app/core/CompareNodes.h"
#include "app/core/EntryPreview.h"
#include "app/core/IndexStore.h"
#include "app/core/NodeLookup.h"
#include "app/core/TreeNodes.h"
#include "app/core/WindowPlacement.h"
#include "app/search/SearchController.h"
#include "app/search/SearchPane.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/TemplateWindow.h"
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"
#include "entries/core/ViewSettings.h"
#include "history/HistoryRecorder.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"
#include "platform/IntText.h"
#include "platform/WritableFolder.h"
#include "search/CorpusSearch.h"
#include "search/MatchStep.h"
#include "search/SearchQuery.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace Quillory {

TMainForm *MainForm = nullptr;

namespace {

QFrame *panel(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

} // namespace

TMainForm::TMainForm(const QString &journal, QWidget *parent)
    : QMainWindow(parent)
    , m_journal(journal)
    , m_nodes(new TreeNodes(this))
    , m_placement(new MainWindowPlacement(this))
{
    // The order of these steps is the order the settings and the tree have
    // always been read in; the font size edit's change handler runs in it.
    buildLayout();
    buildMenus();
    bindHandlers();
    bindKeys();

    setWindowTitle(QStringLiteral("Quillory"));

    // A missing or damaged index leaves the tree with what could be read.
    // What the load could not read is kept aside now, so that the person
    // hears of it at this start, with the copy's name.
    IndexStore::load(*m_nodes);
    try {
        const QString kept = IndexStore::keepUnread(*m_nodes);
        if (!kept.isEmpty()) {
            m_startNotice =
                QStringLiteral("目次ファイル %1 の一部が読めませんでした。元のファイルは %2 として残しました。")
                    .arg(IndexStore::fileName(), kept);
        }
    } catch (const AppError &) {
        m_startNotice = QStringLiteral("目次ファイル %1 の一部が読めませんでした。元のファイルを残せないため、"
                                       "終了するときも %1 は書き換えません。")
                            .arg(IndexStore::fileName());
    }

    // The image rule, over whatever the load left.
    m_nodes->forEach(TreeNodes::applyImageRule);

    DateTimePicker->setDate(Clock::today());

    // A journal that cannot be written is said now, before anything is
    // typed that could not be saved; reading it goes on as usual.
    const QString unwritable = WritableFolder::problem(m_journal);
    if (!unwritable.isEmpty()) {
        NoticeBar->say(QStringLiteral("日記のフォルダー %1 に書き込めません（%2）。日記を読むことはできますが、"
                                      "書いた文章はこのフォルダーに保存できません。入力した文章は失われず、"
                                      "復元用のコピーに残ります。")
                           .arg(QDir::toNativeSeparators(m_journal), unwritable),
                       MessageBar::Lasting::UntilClosed);
    }

    // A handler that fails while the settings are applied ends start-up.
    ErrorBox::Hold hold;
    readSettings();
    hold.release();

    m_hints = new HintDispatcher(
        [this](QString &text, bool &canShow, HintInfo &info) { ApplicationShowHint(text, canShow, info); }, this);
    m_search = new SearchController(
        m_journal,
        {SearchEdit, SearchResults, SearchViewMenuItem, OnThisDayViewMenuItem, DateTimePicker->calendarWidget()},
        [this](const QByteArray &title) { return NodeLookup::byTitle(*m_nodes, title) != nullptr; }, this);
    // Every version of every entry that the program sees is kept: what the
    // windows save and read, and what the search's sweeps read or miss.
    m_history = new HistoryRecorder(m_journal, QString(), this);
    connect(m_history, &HistoryRecorder::failed, this,
            [this](const QString &message) { NoticeBar->say(message, MessageBar::Lasting::UntilClosed); });
    connect(m_search, &SearchController::started, m_history, &HistoryRecorder::start);
    m_search->setSweepObserver(
        {[history = m_history](const QByteArray &title, const QByteArray &path, const QByteArray &bytes) {
             history->recordSeen(title, path, bytes);
         },
         [history = m_history](const QByteArray &title) { history->recordGone(title, QByteArray()); }});
    // The program's own saves reach the search at once; entry files are
    // named relative to the journal folder, the search's.
    m_windows->setListener({[this](const QByteArray &title, const QString &path, const QByteArray &bytes) {
                                m_search->takeSaved(path, bytes);
                                m_history->record(title, QFile::encodeName(path), bytes, HistoryVersion::Who::Saved);
                            },
                            [this](const QByteArray &title, const QString &path, const QByteArray &bytes) {
                                m_history->recordSeen(title, QFile::encodeName(path), bytes);
                            },
                            [this](const QByteArray &title, const QString &path) {
                                m_history->recordGone(title, QFile::encodeName(path));
                            }});
    ErrorBox::connect(m_search, &SearchController::openRequested, this, &TMainForm::openSearchResult);
    // The past of the day looked at: the picker's, however it got there
    // (its calendar, a click in the tree, its own field).
    ErrorBox::connect(DateTimePicker, &QDateEdit::dateChanged, m_search, &SearchController::lookAt);
    connect(m_search, &SearchController::dismissed, this, [this] {
        if (MemoForm)
            MemoForm->Memo->setFocus(Qt::ShortcutFocusReason);
        else
            TreeView->setFocus(Qt::ShortcutFocusReason);
    });
    // Whether a result's day is in the tree follows the tree.
    for (auto signal : {&TreeNodes::rowsInserted, &TreeNodes::rowsRemoved})
        connect(m_nodes, signal, m_search, &SearchController::treeChanged);
    connect(m_nodes, &TreeNodes::dataChanged, m_search, &SearchController::treeChanged);
    connect(m_nodes, &TreeNodes::modelReset, m_search, &SearchController::treeChanged);
}

TMainForm::~TMainForm()
{
    shutDown();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildLayout()
{
    setObjectName(QStringLiteral("MainForm"));
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ControlBar = panel(central, QStringLiteral("ControlBar"));
    ControlBar->setFrameShape(QFrame::StyledPanel);
    ControlBar->setFrameShadow(QFrame::Raised);
    ControlBar->setFixedHeight(30);
    ControlBar->setAutoFillBackground(true);
    ControlBar->setBackgroundRole(QPalette::Button);
    Panel = panel(ControlBar, QStringLiteral("Panel"));
    Panel->setGeometry(11, 2, 520, 26);

    SpeedButton = new QToolButton(Panel);
    SpeedButton->setObjectName(QStringLiteral("SpeedButton"));
    SpeedButton->setText(QStringLiteral("今日の日記(&T)"));
    SpeedButton->setAutoRaise(true);
    SpeedButton->setGeometry(0, 0, 89, 22);

    Label = new QLabel(QStringLiteral("指定した日付の日記"), Panel);
    Label->setObjectName(QStringLiteral("Label"));
    Label->move(96, 4);

    DateTimePicker = new DatePicker(Panel);
    DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
    DateTimePicker->setGeometry(208, 0, 161, 20);

    FontSizeLabel = new QLabel(QStringLiteral("文字の大きさ"), Panel);
    FontSizeLabel->setObjectName(QStringLiteral("FontSizeLabel"));
    FontSizeLabel->move(376, 4);

    FontSizeEdit = new QLineEdit(Panel);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setGeometry(448, 0, 65, 20);

    SearchLabel = new QLabel(QStringLiteral("検索(&S)"), ControlBar);
    SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
    SearchLabel->move(543, 6);
    SearchEdit = new QLineEdit(ControlBar);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setGeometry(590, 2, 220, 20);
    SearchEdit->setPlaceholderText(QStringLiteral("日記を検索 (Ctrl+F)"));
    SearchEdit->setClearButtonEnabled(true);
    SearchLabel->setBuddy(SearchEdit);

    VerticalSplitter = panel(central, QStringLiteral("VerticalSplitter"));
    VerticalSplitter->setFixedHeight(3);
    VerticalSplitter->setCursor(Qt::SizeVerCursor);
    VerticalSplitter->setAutoFillBackground(true);
    VerticalSplitter->setBackgroundRole(QPalette::Button);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    TreePanel = panel(central, QStringLiteral("TreePanel"));
    TreePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TreePanel->setLineWidth(1);
    TreePanel->setFixedWidth(185);
    auto *treeColumn = new QVBoxLayout(TreePanel);
    treeColumn->setContentsMargins(1, 1, 1, 1);
    treeColumn->setSpacing(0);
    HeadPanel = panel(TreePanel, QStringLiteral("HeadPanel"));
    HeadPanel->setFixedHeight(41);
    BodyPanel = panel(TreePanel, QStringLiteral("BodyPanel"));
    treeColumn->addWidget(HeadPanel);
    treeColumn->addWidget(BodyPanel, 1);
    auto *treeBox = new QVBoxLayout(BodyPanel);
    treeBox->setContentsMargins(0, 0, 0, 0);
    TreeView = new DateTreeView(BodyPanel);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    HintDispatcher::setShowHint(TreeView, true);
    treeBox->addWidget(TreeView);

    ImageList = new TreeImages(this);
    m_nodes->setImages(ImageList->decorations());
    TreeView->setModel(m_nodes);
    TreeView->setIconSize(QSize(16, 16));

    ClientArea = new QMdiArea(central);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setBackground(palette().brush(QPalette::Dark));
    ClientArea->setActivationOrder(QMdiArea::CreationOrder);
    m_windows = std::make_unique<EntryWindows>(ClientArea, m_journal);
    m_startHint = new StartHint(ClientArea);

    SearchResults = new SearchPane(central);
    SearchResults->hide();
    NoticeBar = new MessageBar(central);

    body->addWidget(TreePanel);
    body->addWidget(ClientArea, 1);
    body->addWidget(SearchResults);
    column->addWidget(ControlBar);
    column->addWidget(VerticalSplitter);
    column->addWidget(NoticeBar);
    column->addLayout(body, 1);
    setCentralWidget(central);

    // Placement is the system's until the settings say otherwise.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 3 / 4);
}

void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    auto menu = [bar](const QString &name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    auto item = [](QMenu *m, const QString &name, const QString &caption) {
        QAction *a = m->addAction(caption);
        a->setObjectName(name);
        return a;
    };

    FileMenuItem = menu(QStringLiteral("FileMenuItem"), QStringLiteral("ファイル(&F)"));
    BackUpFileMenuItem = item(FileMenuItem, QStringLiteral("BackUpFileMenuItem"), QStringLiteral("バックアップ(&B)"));
    CloseMenuItem = item(FileMenuItem, QStringLiteral("CloseMenuItem"), QStringLiteral("閉じる(&C)"));
    ViewMenuItem = menu(QStringLiteral("ViewMenuItem"), QStringLiteral("表示(&V)"));
    WordWrapViewMenuItem = item(ViewMenuItem, QStringLiteral("WordWrapViewMenuItem"), QStringLiteral("折り返し(&W)"));
    WordWrapViewMenuItem->setCheckable(true);
    WordWrapViewMenuItem->setChecked(false);
    ViewMenuItem->addSeparator();
    SearchViewMenuItem = item(ViewMenuItem, QStringLiteral("SearchViewMenuItem"), QStringLiteral("検索(&S)"));
    SearchViewMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    OnThisDayViewMenuItem =
        item(ViewMenuItem, QStringLiteral("OnThisDayViewMenuItem"), QStringLiteral("過去のこの日(&O)"));
    // F1 to F12 and Shift with them are the templates' keys: the steps
    // through the matches take the keys many editors give them.
    NextMatchViewMenuItem = item(ViewMenuItem, QStringLiteral("NextMatchViewMenuItem"), QStringLiteral("次の一致(&N)"));
    NextMatchViewMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    PreviousMatchViewMenuItem =
        item(ViewMenuItem, QStringLiteral("PreviousMatchViewMenuItem"), QStringLiteral("前の一致(&P)"));
    PreviousMatchViewMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    ViewMenuItem->addSeparator();
    KeptVersionsViewMenuItem =
        item(ViewMenuItem, QStringLiteral("KeptVersionsViewMenuItem"), QStringLiteral("残してある版の一覧(&K)..."));
    ViewMenuItem->addSeparator();
    TemplatesViewMenuItem =
        item(ViewMenuItem, QStringLiteral("TemplatesViewMenuItem"), QStringLiteral("定型文の一覧(&T)..."));
    WindowMenuItem = menu(QStringLiteral("WindowMenuItem"), QStringLiteral("ウィンドウ(&W)"));
    TileWindowMenuItem = item(WindowMenuItem, QStringLiteral("TileWindowMenuItem"), QStringLiteral("並べて表示(&T)"));
    CascadeWindowMenuItem =
        item(WindowMenuItem, QStringLiteral("CascadeWindowMenuItem"), QStringLiteral("重ねて表示(&C)"));
    WindowMenuItem->addSeparator();
    CloseAllWindowMenuItem =
        item(WindowMenuItem, QStringLiteral("CloseAllWindowMenuItem"), QStringLiteral("すべて閉じる(&A)"));
    m_windowList = new WindowListMenu(WindowMenuItem, ClientArea, *m_windows);
    HelpMenuItem = menu(QStringLiteral("HelpMenuItem"), QStringLiteral("ヘルプ(&H)"));
    GuideMenuItem = item(HelpMenuItem, QStringLiteral("GuideMenuItem"), QStringLiteral("使い方(&U)"));
    AboutMenuItem = item(HelpMenuItem, QStringLiteral("AboutMenuItem"), QStringLiteral("バージョン情報(&A)"));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    DeleteNodeMenuItem = item(PopupMenu, QStringLiteral("DeleteNodeMenuItem"), QStringLiteral("削除(&D)"));
    EditNodeMenuItem = item(PopupMenu, QStringLiteral("EditNodeMenuItem"), QStringLiteral("名前の変更(&M)"));
}

void TMainForm::bindHandlers()
{
    ErrorBox::connect(SpeedButton, &QToolButton::clicked, this, &TMainForm::SpeedButtonClick);
    ErrorBox::connect(DateTimePicker, &DatePicker::closeUp, this, &TMainForm::DateTimePickerCloseUp);
    ErrorBox::connect(TreeView, &DateTreeView::treeClicked, this, &TMainForm::TreeViewClick);
    ErrorBox::connect(FontSizeEdit, &QLineEdit::textChanged, this, &TMainForm::FontSizeEditChange);
    ErrorBox::connect(BackUpFileMenuItem, &QAction::triggered, this, &TMainForm::BackUpFileMenuItemClick);
    ErrorBox::connect(CloseMenuItem, &QAction::triggered, this, &TMainForm::CloseMenuItemClick);
    ErrorBox::connect(KeptVersionsViewMenuItem, &QAction::triggered, this, &TMainForm::KeptVersionsViewMenuItemClick);
    // The handler flips the mark itself, so the flip the menu made is undone
    // first.
    connect(WordWrapViewMenuItem, &QAction::triggered, this,
            [this](bool checked) { WordWrapViewMenuItem->setChecked(!checked); });
    ErrorBox::connect(WordWrapViewMenuItem, &QAction::triggered, this, &TMainForm::WordWrapViewMenuItemClick);
    ErrorBox::connect(NextMatchViewMenuItem, &QAction::triggered, this, &TMainForm::NextMatchViewMenuItemClick);
    ErrorBox::connect(PreviousMatchViewMenuItem, &QAction::triggered, this, &TMainForm::PreviousMatchViewMenuItemClick);
    ErrorBox::connect(TileWindowMenuItem, &QAction::triggered, this, &TMainForm::TileWindowMenuItemClick);
    ErrorBox::connect(CascadeWindowMenuItem, &QAction::triggered, this, &TMainForm::CascadeWindowMenuItemClick);
    ErrorBox::connect(CloseAllWindowMenuItem, &QAction::triggered, this, &TMainForm::CloseAllWindowMenuItemClick);
    ErrorBox::connect(TemplatesViewMenuItem, &QAction::triggered, this, &TMainForm::TemplatesViewMenuItemClick);
    ErrorBox::connect(GuideMenuItem, &QAction::triggered, this, &TMainForm::GuideMenuItemClick);
    ErrorBox::connect(AboutMenuItem, &QAction::triggered, this, &TMainForm::AboutMenuItemClick);
    ErrorBox::connect(DeleteNodeMenuItem, &QAction::triggered, this, &TMainForm::DeleteNodeMenuItemClick);
    ErrorBox::connect(EditNodeMenuItem, &QAction::triggered, this, &TMainForm::EditNodeMenuItemClick);

    // New and renamed nodes move to their places at the next paint; ask for
    // one, as the tree's own window would have.
    connect(m_nodes, &TreeNodes::rowsInserted, this, [this] { update(); });
    connect(m_nodes, &TreeNodes::dataChanged, this, [this] { update(); });

    // The node commands are offered as the tree's context menu. They act on
    // the selected node, and a right click does not change the selection:
    // so the menu is offered only where the node under the pointer is the
    // selected one (or where both are none), never over another node that
    // the commands would not touch.
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (TreeView->indexAt(pos) == TreeView->selectedNode())
            PopupMenu->popup(TreeView->viewport()->mapToGlobal(pos));
    });

    connect(m_nodes, &TreeNodes::textRefused, this, [this](const QString &notice) {
        const QRect rect = TreeView->visualRect(TreeView->currentIndex());
        QToolTip::showText(TreeView->viewport()->mapToGlobal(rect.bottomLeft()), notice, TreeView);
    });
}

void TMainForm::bindKeys()
{
    // A flat button takes no Tab as designed; here every control does.
    SpeedButton->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(SpeedButton, DateTimePicker);
    setTabOrder(DateTimePicker, FontSizeEdit);
    setTabOrder(FontSizeEdit, SearchEdit);
    setTabOrder(SearchEdit, TreeView);

    // The designed captions of the labels carry no access key, and stay as
    // they are: the keys are bound here and named in the tooltips, and the
    // labels name their controls to assistive tools.
    Label->setBuddy(DateTimePicker);
    FontSizeLabel->setBuddy(FontSizeEdit);
    const auto reach = [this](QKeyCombination keys, QWidget *control, const QString &tip,
                              const std::function<void()> &go) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setObjectName(control->objectName() + QStringLiteral("Shortcut"));
        connect(shortcut, &QShortcut::activated, this, [go] { ErrorBox::guard(go); });
        // The tree's tooltips are the entries' first lines, and the frame
        // shows its keys in its hint: only the toolbar's fields name theirs.
        if (!tip.isEmpty())
            control->setToolTip(tip);
    };
    // Qt's own Ctrl+Tab goes back and forth between the last two windows;
    // these go round all of them, in the order they were opened.
    const auto onArea = [this](QKeyCombination keys, void (QMdiArea::*step)()) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, ClientArea, step);
    };
    onArea(Qt::CTRL | Qt::Key_Tab, &QMdiArea::activateNextSubWindow);
    onArea(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, &QMdiArea::activatePreviousSubWindow);
    onArea(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, &QMdiArea::activatePreviousSubWindow);
    // An entry window's own close keys are the platform's: Ctrl+F4 is not
    // among them on every desktop (X11 gives Ctrl+W alone). A second
    // binding of a key the window has would make the key do nothing.
    if (!QKeySequence::keyBindings(QKeySequence::Close).contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
        onArea(Qt::CTRL | Qt::Key_F4, &QMdiArea::closeActiveSubWindow);

    reach(Qt::ALT | Qt::Key_D, DateTimePicker, QStringLiteral("指定した日付の日記 (Alt+D)"),
          [this] { DateTimePicker->setFocus(Qt::ShortcutFocusReason); });
    reach(Qt::ALT | Qt::Key_Z, FontSizeEdit, QStringLiteral("文字の大きさ (Alt+Z)"), [this] {
        FontSizeEdit->setFocus(Qt::ShortcutFocusReason);
        FontSizeEdit->selectAll();
    });
    reach(Qt::ALT | Qt::Key_L, TreeView, QString(), [this] { TreeView->setFocus(Qt::ShortcutFocusReason); });
    reach(Qt::ALT | Qt::Key_E, ClientArea, QString(), [this] {
        if (auto *form = qobject_cast<TMemoForm *>(ClientArea->activeSubWindow()))
            m_windows->bringForward(form);
    });
    SpeedButton->setToolTip(QStringLiteral("今日の日記を開きます (Alt+T)"));
}

bool TMainForm::focusNextPrevChild(bool next)
{
    // After the tree comes the entry being written, not the buttons Qt
    // puts beside the menus for a maximised window.
    if (next && TreeView->hasFocus()) {
        if (auto *form = qobject_cast<TMemoForm *>(ClientArea->activeSubWindow())) {
            form->Memo->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QMainWindow::focusNextPrevChild(next);
}

void TMainForm::readSettings()
{
    m_placement->apply(WindowPlacement::read());
    if (const std::optional<qint32> size = ViewSettings::fontSize())
        FontSizeEdit->setText(QString::number(*size));
    if (const std::optional<bool> wrap = ViewSettings::wordWrap())
        WordWrapViewMenuItem->setChecked(*wrap);
}

TreeNode *TMainForm::selectedNode() const
{
    return m_nodes->node(TreeView->selectedNode());
}

void TMainForm::SelectDateNode(QDate date)
{
    revealNode(m_nodes->findOrAdd(EntryTitle::dateLabels(date), TreeNodes::applyImageRule));
}

void TMainForm::revealNode(TreeNode *node)
{
    const QModelIndex index = m_nodes->indexOf(node);
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        TreeView->expand(i);
    TreeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    TreeView->scrollTo(index);
}

void TMainForm::openSearchResult(const QByteArray &title, const SearchQuery &query)
{
    const std::optional<QDate> date = EntryTitle::toDate(title);
    if (date && EntryTitle::forDate(*date) == title)
        SelectDateNode(*date);
    else if (TreeNode *node = NodeLookup::byTitle(*m_nodes, title))
        revealNode(node);
    OpenEntry(title);
    TMemoForm *window = m_windows->find(title);
    if (!window || query.isEmpty())
        return;
    // Looked for in what the window shows, which is the file's text unless
    // it was changed there and not yet saved.
    if (const std::optional<CorpusSearch::Match> match = CorpusSearch::firstIn(window->Memo->text(), query))
        window->Memo->selectRange(int(match->position), int(match->length));
}

void TMainForm::NextMatchViewMenuItemClick()
{
    stepToMatch(MatchStep::Direction::Next);
}

void TMainForm::PreviousMatchViewMenuItemClick()
{
    stepToMatch(MatchStep::Direction::Previous);
}

void TMainForm::stepToMatch(MatchStep::Direction direction)
{
    TMemoForm *window = m_windows->current();
    if (!window)
        return;
    MemoEdit *memo = window->Memo;
    const SearchQuery query = m_search->query();
    if (query.isEmpty()) {
        memo->tell(QStringLiteral("検索欄に探す言葉がありません"));
        return;
    }
    const QTextCursor cursor = memo->textCursor();
    const MatchStep::Outcome outcome =
        MatchStep::step(memo->text(), query, cursor.selectionStart(), cursor.selectionEnd(), direction);
    switch (outcome.kind) {
    case MatchStep::Kind::NoMatch:
        memo->tell(QStringLiteral("一致するところはありません"));
        return;
    case MatchStep::Kind::Found:
        memo->selectRange(int(outcome.match.position), int(outcome.match.length));
        memo->tell(QString());
        return;
    case MatchStep::Kind::WrappedAround:
        memo->selectRange(int(outcome.match.position), int(outcome.match.length));
        memo->tell(direction == MatchStep::Direction::Next ? QStringLiteral("先頭に戻りました")
                                                           : QStringLiteral("末尾に戻りました"));
        return;
    }
}

QByteArray TMainForm::NodeTitle(const TreeNode *node) const
{
    return TreeNodes::title(node);
}

void TMainForm::OpenDateEntry(QDate date)
{
    OpenEntry(EntryTitle::forDate(date));
}

void TMainForm::OpenEntry(const QByteArray &title)
{
    if (TMemoForm *form = m_windows->find(title)) {
        m_windows->bringForward(form);
        return;
    }
    MemoForm = m_windows->open(title, WordWrapViewMenuItem->isChecked());
}

void TMainForm::ShowAbout()
{
    if (AboutForm)
        AboutForm->exec();
}

void TMainForm::SpeedButtonClick()
{
    SelectDateNode(Clock::today());
    OpenDateEntry(Clock::today());
}

void TMainForm::DateTimePickerCloseUp()
{
    SelectDateNode(DateTimePicker->date());
    OpenDateEntry(DateTimePicker->date());
}

void TMainForm::TreeViewClick()
{
    const TreeNode *node = selectedNode();
    if (!node)
        return;
    const QByteArray title = NodeTitle(node);
    OpenEntry(title);
    if (const auto date = EntryTitle::toDate(title))
        DateTimePicker->setDate(*date);
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    ErrorBox::guard([this] { FormPaint(); });
    QMainWindow::paintEvent(event);
}

void TMainForm::FormPaint()
{
    m_nodes->sortSiblings([](const TreeNode *a, const TreeNode *b) { return CompareNodes(a, b, 0); });
}

void TMainForm::DeleteNodeMenuItemClick()
{
    TreeNode *node = selectedNode();
    if (!node)
        return;
    QMessageBox question(QMessageBox::NoIcon, QStringLiteral("日記の削除"), QStringLiteral("削除してよろしいですか？"),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::Ok);
    if (question.exec() == QMessageBox::Ok)
        m_nodes->remove(node);
}

void TMainForm::EditNodeMenuItemClick()
{
    if (TreeNode *node = selectedNode())
        TreeView->edit(m_nodes->indexOf(node));
}

void TMainForm::FontSizeEditChange()
{
    const qint32 size = IntText::toInt(FontSizeEdit->text());
    ViewSettings::setFontSize(size);
    m_windows->setFontSize(size);
}

void TMainForm::WordWrapViewMenuItemClick()
{
    WordWrapViewMenuItem->setChecked(!WordWrapViewMenuItem->isChecked());
    const bool wrap = WordWrapViewMenuItem->isChecked();
    ViewSettings::setWordWrap(wrap);
    m_windows->setWordWrap(wrap);
}

void TMainForm::TileWindowMenuItemClick()
{
    WindowArrangement::tile(ClientArea);
}

void TMainForm::CascadeWindowMenuItemClick()
{
    WindowArrangement::cascade(ClientArea);
}

void TMainForm::CloseAllWindowMenuItemClick()
{
    // Each closes as its close box would close it: it saves, and stays
    // open when the save fails.
    for (TMemoForm *form : m_windows->all())
        form->close();
}

void TMainForm::TemplatesViewMenuItemClick()
{
    TemplateWindow window(this);
    window.exec();
}

void TMainForm::GuideMenuItemClick()
{
    if (!m_guide)
        m_guide = new GuideWindow(this);
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

void TMainForm::CloseMenuItemClick()
{
    close();
}

void TMainForm::AboutMenuItemClick()
{
    ShowAbout();
}

void TMainForm::BackUpFileMenuItemClick()
{
    const std::optional<Archiver::Result> result =
        ArchiverSession::run(this, m_journal, QStringLiteral("a -rx Quillory.lzh *.exe *.qix *.ini *.txt"));
    if (result && result->status == Archiver::Result::Status::Done)
        NoticeBar->say(ArchiverSession::summary(*result, QStringLiteral("Quillory.lzh")), MessageBar::Lasting::AWhile);
}

void TMainForm::KeptVersionsViewMenuItemClick()
{
    if (!m_keptVersions) {
        m_keptVersions = new KeptVersionsWindow(m_journal, this);
        ErrorBox::connect(m_keptVersions, &KeptVersionsWindow::openRequested, this, &TMainForm::openKeptVersion);
    } else {
        m_keptVersions->refresh();
    }
    m_keptVersions->show();
    m_keptVersions->raise();
    m_keptVersions->activateWindow();
}

void TMainForm::openKeptVersion(const KeptVersion &version)
{
    if (const std::optional<QDate> day = EntryTitle::toDate(version.title))
        SelectDateNode(*day);
    OpenEntry(version.title);
    if (TMemoForm *form = m_windows->find(version.title))
        form->showKeptVersions(version);
}

void TMainForm::ApplicationShowHint(QString &HintStr, bool &, HintInfo &HintInfo)
{
    auto *tree = qobject_cast<QTreeView *>(HintInfo.HintControl);
    if (!tree)
        return;
    const TreeNode *node = m_nodes->node(tree->indexAt(HintInfo.CursorPos));
    if (!node)
        return;
    if (const std::optional<QString> line = EntryPreview::firstLine(NodeTitle(node)))
        HintStr = *line;
}

QString TMainForm::restoreRecoveryCopy(const RecoveryCheck::Offer &offer)
{
    OpenEntry(offer.copy.title);
    TMemoForm *form = m_windows->find(offer.copy.title);
    if (!form || form->isReadOnly()) {
        throw AppError(QStringLiteral("「%1」には書き込めないため、復元できません。復旧用のコピーは残してあり、"
                                      "「表示」→「残してある版の一覧」から開いて読めます")
                           .arg(Cp932::decode(offer.copy.title)));
    }
    QString notice;
    if (offer.diskChangedSince && offer.diskBytes && QFileInfo(offer.diskFile).isFile()) {
        // The copy does not know what was written meanwhile: both stay.
        const QString side =
            EntryFiles::keepDiskVersion(offer.diskFile, *offer.diskBytes, QDateTime::currentDateTime());
        notice = QStringLiteral("%1 は復旧用のコピーの後で変更されていたため、その文章を %2 として残しました。")
                     .arg(offer.diskFile, side);
        form->showNotice(notice);
    }
    form->takeRecoveredText(offer.copy.text);
    // The window keeps a copy of its own now; the old one has done its job.
    if (form->keepRecoveryCopy())
        QFile::remove(offer.copyPath);
    return notice;
}

void TMainForm::comeForward()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // A box that waits for an answer stays in front of the window it
    // belongs to.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    // A window manager that keeps the focus where the person is typing
    // shows at least that the window wants attention.
    QApplication::alert(this);
}

void TMainForm::keepRecoveryCopies()
{
    for (TMemoForm *form : m_windows->all())
        form->keepRecoveryCopy();
}

void TMainForm::shutDown()
{
    // Every unsaved text is safe before anything that could stop: a message
    // box waits for a person who may be gone, and a session ends what keeps
    // it waiting.
    keepRecoveryCopies();
    // Each step runs even when one before it failed: the entry windows must
    // all save, and the settings be written. The failures are shown
    // together at the end.
    ErrorBox::Collect failures;
    ErrorBox::guard([this] {
        const QString kept = IndexStore::save(*m_nodes);
        if (!kept.isEmpty()) {
            ErrorBox::note(QStringLiteral("目次ファイル %1 は、読み込んだ後にほかのプログラムで変更されていました。"
                                          "そちらの版は %2 として残し、%1 にはこの画面の目次を保存しました")
                               .arg(IndexStore::fileName(), kept));
        }
    });
    m_windows->destroyAll();
    WindowPlacement::writeAtShutdown(Clock::today(), frameGeometry(), MainWindowPlacement::state(this));
    failures.showTogether();
}

} // namespace Quillory
