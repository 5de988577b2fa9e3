#include "FMain.h"

#include "AppError.h"
#include "ArchiverSession.h"
#include "AtomicFile.h"
#include "Clock.h"
#include "CompareNodes.h"
#include "Cp932.h"
#include "DatePicker.h"
#include "DateTreeView.h"
#include "EntryFiles.h"
#include "EntryTitle.h"
#include "ErrorBox.h"
#include "FAbout.h"
#include "FMemo.h"
#include "FileMessages.h"
#include "HintDispatcher.h"
#include "IniFile.h"
#include "IntText.h"
#include "SettingsKeys.h"
#include "MemoEdit.h"
#include "TreeImages.h"
#include "WindowArrangement.h"
#include "TreeNodes.h"

#include <QAction>
#include <QApplication>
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
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

TMainForm *MainForm = nullptr;

namespace {

const QString IndexFileName = QStringLiteral("Quillory.qix");

QFrame *panel(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , m_nodes(new TreeNodes(this))
{
    // The order of these steps is the order the settings and the tree have
    // always been read in; the font size edit's change handler runs in it.
    buildLayout();
    buildMenus();
    bindHandlers();

    setWindowTitle(QStringLiteral("Quillory"));

    // A missing or damaged index leaves the tree with what could be read.
    try {
        m_nodes->loadFromFile(IndexFileName);
    } catch (const AppError &) {
    }

    // The image rule, over whatever the load left.
    m_nodes->forEach([this](TreeNode *n) { applyImageRule(n); });

    DateTimePicker->setDate(Clock::today());

    m_deferErrors = true;
    readSettings();
    m_deferErrors = false;
    if (m_deferred)
        std::rethrow_exception(std::exchange(m_deferred, nullptr));

    m_hints = new HintDispatcher(
        [this](QString &text, bool &canShow, HintInfo &info) {
            try {
                ApplicationShowHint(text, canShow, info);
            } catch (...) {
                // A preview that cannot be made is simply not shown.
            }
        },
        this);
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
    m_nodes->setImages(ImageList->images());
    TreeView->setModel(m_nodes);
    TreeView->setIconSize(QSize(16, 16));

    ClientArea = new QMdiArea(central);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setBackground(palette().brush(QPalette::Dark));
    ClientArea->setActivationOrder(QMdiArea::CreationOrder);

    body->addWidget(TreePanel);
    body->addWidget(ClientArea, 1);
    column->addWidget(ControlBar);
    column->addWidget(VerticalSplitter);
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
    WindowMenuItem = menu(QStringLiteral("WindowMenuItem"), QStringLiteral("ウィンドウ(&W)"));
    TileWindowMenuItem = item(WindowMenuItem, QStringLiteral("TileWindowMenuItem"), QStringLiteral("並べて表示(&T)"));
    CascadeWindowMenuItem = item(WindowMenuItem, QStringLiteral("CascadeWindowMenuItem"), QStringLiteral("重ねて表示(&C)"));
    HelpMenuItem = menu(QStringLiteral("HelpMenuItem"), QStringLiteral("ヘルプ(&H)"));
    AboutMenuItem = item(HelpMenuItem, QStringLiteral("AboutMenuItem"), QStringLiteral("バージョン情報(&A)"));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    DeleteNodeMenuItem = item(PopupMenu, QStringLiteral("DeleteNodeMenuItem"), QStringLiteral("削除(&D)"));
    EditNodeMenuItem = item(PopupMenu, QStringLiteral("EditNodeMenuItem"), QStringLiteral("名前の変更(&M)"));
}

void TMainForm::handle(const std::function<void()> &handler)
{
    if (!m_deferErrors) {
        ErrorBox::guard(handler);
        return;
    }
    try {
        handler();
    } catch (...) {
        if (!m_deferred)
            m_deferred = std::current_exception();
    }
}

void TMainForm::bindHandlers()
{
    auto bind = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { handle([&] { (this->*handler)(); }); });
    };
    connect(SpeedButton, &QToolButton::clicked, this, [this] { handle([this] { SpeedButtonClick(); }); });
    connect(DateTimePicker, &DatePicker::closeUp, this, [this] { handle([this] { DateTimePickerCloseUp(); }); });
    connect(TreeView, &DateTreeView::treeClicked, this, [this] { handle([this] { TreeViewClick(); }); });
    connect(FontSizeEdit, &QLineEdit::textChanged, this, [this] { handle([this] { FontSizeEditChange(); }); });
    bind(BackUpFileMenuItem, &TMainForm::BackUpFileMenuItemClick);
    bind(CloseMenuItem, &TMainForm::CloseMenuItemClick);
    // The handler flips the mark itself, so undo the flip the menu made.
    connect(WordWrapViewMenuItem, &QAction::triggered, this, [this](bool checked) {
        WordWrapViewMenuItem->setChecked(!checked);
        handle([this] { WordWrapViewMenuItemClick(); });
    });
    bind(TileWindowMenuItem, &TMainForm::TileWindowMenuItemClick);
    bind(CascadeWindowMenuItem, &TMainForm::CascadeWindowMenuItemClick);
    bind(AboutMenuItem, &TMainForm::AboutMenuItemClick);
    bind(DeleteNodeMenuItem, &TMainForm::DeleteNodeMenuItemClick);
    bind(EditNodeMenuItem, &TMainForm::EditNodeMenuItemClick);

    // New and renamed nodes move to their places at the next paint; ask for
    // one, as the tree's own window would have.
    connect(m_nodes, &TreeNodes::rowsInserted, this, [this] { update(); });
    connect(m_nodes, &TreeNodes::dataChanged, this, [this] { update(); });

    // The node commands are offered as the tree's context menu. They act on
    // the selected node; a right click does not change the selection.
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(TreeView->viewport()->mapToGlobal(pos)); });

    connect(m_nodes, &TreeNodes::textRefused, this, [this](const QString &characters) {
        const QString notice =
            QStringLiteral("「%1」は日記に保存できない文字のため、名前は変わりません").arg(characters);
        const QRect rect = TreeView->visualRect(TreeView->currentIndex());
        QToolTip::showText(TreeView->viewport()->mapToGlobal(rect.bottomLeft()), notice, TreeView);
        m_lastNotice = notice;
    });
}

void TMainForm::readSettings()
{
    IniFile ini(IniFile::settingsPath());
    if (ini.sectionExists(SettingsKeys::Window)) {
        const auto read = [&ini](QByteArrayView key) { return ini.readInteger(SettingsKeys::Window, key, 0); };
        QRect frame = frameGeometry();
        if (ini.valueExists(SettingsKeys::Window, SettingsKeys::Left))
            move(read(SettingsKeys::Left), pos().y());
        if (ini.valueExists(SettingsKeys::Window, SettingsKeys::Top))
            move(pos().x(), read(SettingsKeys::Top));
        if (ini.valueExists(SettingsKeys::Window, SettingsKeys::Width)) {
            m_outerSizeWanted.setWidth(read(SettingsKeys::Width));
            resize(m_outerSizeWanted.width() - (frame.width() - width()), height());
        }
        if (ini.valueExists(SettingsKeys::Window, SettingsKeys::Height)) {
            m_outerSizeWanted.setHeight(read(SettingsKeys::Height));
            resize(width(), m_outerSizeWanted.height() - (frame.height() - height()));
        }
        if (ini.valueExists(SettingsKeys::Window, SettingsKeys::WindowState)) {
            switch (read(SettingsKeys::WindowState)) {
            case 1:
                setWindowState(Qt::WindowMinimized);
                break;
            case 2:
                setWindowState(Qt::WindowMaximized);
                break;
            default:
                setWindowState(Qt::WindowNoState);
                break;
            }
        }
    }
    if (ini.sectionExists(SettingsKeys::Memo)) {
        if (ini.valueExists(SettingsKeys::Memo, SettingsKeys::FontSize))
            FontSizeEdit->setText(QString::number(ini.readInteger(SettingsKeys::Memo, SettingsKeys::FontSize, 0)));
        if (ini.valueExists(SettingsKeys::Memo, SettingsKeys::WordWrap))
            WordWrapViewMenuItem->setChecked(ini.readInteger(SettingsKeys::Memo, SettingsKeys::WordWrap, 0) != 0);
    }
}

void TMainForm::applyImageRule(TreeNode *node) const
{
    node->imageIndex = node->level;
    node->selectedIndex = node->level;
}

TreeNode *TMainForm::selectedNode() const
{
    return m_nodes->node(TreeView->selectedNode());
}

void TMainForm::SelectDateNode(QDate date)
{
    TreeNode *parent = nullptr;
    for (const QByteArray &label : EntryTitle::dateLabels(date)) {
        const auto &siblings = parent ? parent->children : m_nodes->roots();
        TreeNode *match = nullptr;
        for (const auto &candidate : siblings) {
            if (candidate->text == label) {
                match = candidate.get();
                break;
            }
        }
        if (!match) {
            match = m_nodes->add(parent, label);
            applyImageRule(match);
        }
        parent = match;
    }
    const QModelIndex day = m_nodes->indexOf(parent);
    for (QModelIndex i = day.parent(); i.isValid(); i = i.parent())
        TreeView->expand(i);
    TreeView->selectionModel()->setCurrentIndex(day, QItemSelectionModel::ClearAndSelect);
    TreeView->scrollTo(day);
}

QByteArray TMainForm::NodeTitle(const TreeNode *node) const
{
    QByteArray title;
    for (const TreeNode *n = node; n && n->level >= 0; n = n->parent)
        title.prepend(n->text);
    return title;
}

void TMainForm::OpenDateEntry(QDate date)
{
    OpenEntry(EntryTitle::forDate(date));
}

QList<TMemoForm *> TMainForm::entryWindows() const
{
    QList<TMemoForm *> forms;
    for (QMdiSubWindow *w : ClientArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *form = qobject_cast<TMemoForm *>(w))
            forms.append(form);
    }
    return forms;
}

void TMainForm::showEntry(TMemoForm *form)
{
    form->show();
    ClientArea->setActiveSubWindow(form);
    form->raise();
    form->Memo->setFocus(Qt::OtherFocusReason);
}

void TMainForm::OpenEntry(const QByteArray &title)
{
    for (TMemoForm *form : entryWindows()) {
        if (form->Title() == title) {
            showEntry(form);
            return;
        }
    }
    MemoForm = TMemoForm::create(ClientArea, title);
    MemoForm->setWordWrap(WordWrapViewMenuItem->isChecked());
    showEntry(MemoForm);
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
    try {
        if (const auto date = EntryTitle::toDate(title))
            DateTimePicker->setDate(*date);
    } catch (...) {
    }
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    if (!m_outerSizeSettled && windowState() == Qt::WindowNoState) {
        // The frame is known only once the window is shown: make the outer
        // size the one the settings asked for, once.
        m_outerSizeSettled = true;
        const QSize frame = frameGeometry().size() - size();
        if (!frame.isNull() && (m_outerSizeWanted.width() >= 0 || m_outerSizeWanted.height() >= 0)) {
            resize(m_outerSizeWanted.width() >= 0 ? m_outerSizeWanted.width() - frame.width() : width(),
                   m_outerSizeWanted.height() >= 0 ? m_outerSizeWanted.height() - frame.height() : height());
        }
    }
    handle([this] { FormPaint(); });
    QMainWindow::paintEvent(event);
}

void TMainForm::FormPaint()
{
    m_nodes->sort([](const TreeNode *a, const TreeNode *b) { return CompareNodes(a, b, 0); });
}

void TMainForm::TreeViewCompare(const TreeNode *Node1, const TreeNode *Node2, qint32 Data, int &Compare)
{
    Compare = CompareNodes(Node1, Node2, Data);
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
    IniFile ini(IniFile::settingsPath());
    const qint32 size = IntText::toInt(FontSizeEdit->text());
    ini.writeInteger(SettingsKeys::Memo, SettingsKeys::FontSize, size);
    ini.updateFile();
    for (TMemoForm *form : entryWindows())
        form->setFontSize(size);
}

void TMainForm::WordWrapViewMenuItemClick()
{
    WordWrapViewMenuItem->setChecked(!WordWrapViewMenuItem->isChecked());
    const bool wrap = WordWrapViewMenuItem->isChecked();
    IniFile ini(IniFile::settingsPath());
    ini.writeBool(SettingsKeys::Memo, SettingsKeys::WordWrap, wrap);
    ini.updateFile();
    for (TMemoForm *form : entryWindows())
        form->setWordWrap(wrap);
}

void TMainForm::TileWindowMenuItemClick()
{
    WindowArrangement::tile(ClientArea);
}

void TMainForm::CascadeWindowMenuItemClick()
{
    WindowArrangement::cascade(ClientArea);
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
    ArchiverSession::run(this, QStringLiteral("a -rx Quillory.lzh *.exe *.qix *.ini *.txt"));
}

void TMainForm::ApplicationShowHint(QString &HintStr, bool &, HintInfo &HintInfo)
{
    auto *tree = qobject_cast<QTreeView *>(HintInfo.HintControl);
    if (!tree)
        return;
    const TreeNode *node = m_nodes->node(tree->indexAt(HintInfo.CursorPos));
    const QByteArray title = node ? NodeTitle(node) : QByteArray();
    if (title.isEmpty())
        return;
    int year = 0;
    int month = 0;
    if (const auto date = EntryTitle::toDate(title)) {
        year = date->year();
        month = date->month();
    }
    for (const QString &path : EntryFiles::candidates(title, year, month)) {
        const EntryFiles::FirstLine first = EntryFiles::firstLine(path);
        if (!first.opened)
            continue;
        if (first.line)
            HintStr = Cp932::decode(*first.line);
        return;
    }
}

void TMainForm::keepUnreadIndex()
{
    // The tree holds less than the file did; keep the file's bytes beside it
    // before the save replaces them. When they cannot be kept, the file is
    // not replaced.
    if (m_nodes->wholeFileRead() || !QFileInfo::exists(IndexFileName))
        return;
    const QFileInfo info(IndexFileName);
    for (int n = 1;; ++n) {
        const QString copy = QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        if (QFileInfo::exists(copy))
            continue;
        // Copied through the atomic replace: a copy cut short by a full
        // disk must not pass for a kept copy.
        QFile original(IndexFileName);
        if (!original.open(QIODevice::ReadOnly))
            throw AppError(FileMessages::cannotCreate(IndexFileName));
        const QByteArray bytes = original.readAll();
        if (original.error() != QFileDevice::NoError || !AtomicFile::write(copy, bytes))
            throw AppError(FileMessages::cannotCreate(IndexFileName));
        return;
    }
}

void TMainForm::shutDown()
{
    // Each step runs even when one before it failed, and each failure is
    // shown: the entry windows must all save, and the settings be written.
    ErrorBox::guard([this] {
        keepUnreadIndex();
        m_nodes->saveToFile(IndexFileName);
    });

    for (QList<TMemoForm *> forms = entryWindows(); !forms.isEmpty(); forms = entryWindows())
        delete forms.first();

    IniFile ini(IniFile::settingsPath());
    QString lastFailure;
    auto write = [&lastFailure](const std::function<void()> &step) {
        try {
            step();
        } catch (const AppError &e) {
            // One box per distinct failure: the keys all go to one file.
            if (e.message() != lastFailure) {
                lastFailure = e.message();
                ErrorBox::show(e.message());
            }
        }
    };
    write([&] { ini.writeDate(SettingsKeys::Application, SettingsKeys::Lastday, Clock::today()); });
    const Qt::WindowStates state = windowState();
    if (!(state & Qt::WindowMaximized)) {
        const QRect frame = frameGeometry();
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Left, frame.x()); });
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Top, frame.y()); });
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Width, frame.width()); });
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Height, frame.height()); });
    }
    const int stateValue = (state & Qt::WindowMaximized) ? 2 : (state & Qt::WindowMinimized) ? 1 : 0;
    write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::WindowState, stateValue); });
    write([&] { ini.updateFile(); });
}
