#include "FMemo.h"

#include "Clock.h"
#include "Cp932.h"
#include "EntryText.h"
#include "ErrorBox.h"
#include "MemoEdit.h"
#include "MemoIcon.h"
#include "TemplateStore.h"
#include "ViewSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QScrollBar>

TMemoForm *MemoForm = nullptr;

TMemoForm::TMemoForm(QMdiArea *owner, const QByteArray &title)
    : QMdiSubWindow(owner)
    , Memo(new MemoEdit(this))
{
    setObjectName(QStringLiteral("MemoForm"));
    setWindowIcon(MemoIcon::icon());
    setBackgroundRole(QPalette::Button);
    Memo->setObjectName(QStringLiteral("Memo"));
    setWidget(Memo);
    setWordWrap(true);
    connect(Memo, &MemoEdit::keyReleased, this, [this](int key, Qt::KeyboardModifiers shift) {
        ErrorBox::guard([&] { MemoKeyUp(key, shift); });
    });

    if (const std::optional<qint32> size = ViewSettings::fontSize())
        setFontSize(*size);

    setTitle(title);
    Year = 0;
    Month = 0;
}

TMemoForm::~TMemoForm()
{
    // A destructor lets nothing escape: a failed save is shown here, and the
    // window goes away all the same.
    ErrorBox::guard([this] { FormDestroy(); });
    if (MemoForm == this)
        MemoForm = nullptr;
}

TMemoForm *TMemoForm::create(QMdiArea *owner, const QByteArray &title)
{
    auto *form = new TMemoForm(owner, title);
    form->FormCreate();
    owner->addSubWindow(form);
    form->showMaximized();
    return form;
}

void TMemoForm::setTitle(const QByteArray &title)
{
    m_title = title;
    setWindowTitle(Cp932::decode(title));
}

void TMemoForm::FormCreate()
{
    m_store = EntryStore(m_title);
    QByteArray bytes;
    const EntryStore::Loaded loaded = m_store.load(MaxEditableBytes, &bytes);
    Year = m_store.year();
    Month = m_store.month();
    switch (loaded) {
    case EntryStore::Loaded::Nothing:
        break;
    case EntryStore::Loaded::TooLarge:
        m_readOnly = true;
        Memo->clear();
        Memo->setReadOnly(true);
        Memo->setPlaceholderText(
            QStringLiteral("%1 は大きすぎるため表示できません。ファイルはそのまま残ります。").arg(m_store.fileName()));
        Memo->setModified(false);
        break;
    case EntryStore::Loaded::Text: {
        const QString text = EntryText::toEditor(bytes);
        if (text != Memo->text())
            Memo->setText(text);
        Memo->setModified(false);
        break;
    }
    }
}

void TMemoForm::FormDestroy()
{
    if (m_title.isEmpty() || !Memo->modified() || m_readOnly)
        return;
    m_store.save(Memo->text());
}

void TMemoForm::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

void TMemoForm::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Minimize;
    ErrorBox::guard([&] { FormClose(action); });
    if (action == CloseAction::Minimize) {
        event->ignore();
        showMinimized();
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow::closeEvent(event);
}

void TMemoForm::MemoKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (!TemplateStore::isTemplateKey(key))
        return;
    if (shift & Qt::ShiftModifier) {
        const QString selected = Memo->textCursor().selectedText();
        TemplateStore::store(key, EntryText::toFile(selected).value_or(QByteArray()));
        return;
    }
    if (const std::optional<QByteArray> text = TemplateStore::filled(key, Clock::today()))
        Memo->replaceSelection(EntryText::toEditor(*text));
}

void TMemoForm::setWordWrap(bool wrap)
{
    Memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void TMemoForm::setFontSize(qint32 points)
{
    QFont font = QApplication::font(Memo);
    if (points > 0)
        font.setPointSize(points);
    else if (points < 0)
        // A negative size names the character height in pixels at 96 dpi,
        // as the font sizes in the settings file always have.
        font.setPixelSize(qMax(1, qRound(-points * 96.0 / 72.0)));
    Memo->setFont(font);
}
