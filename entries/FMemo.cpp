#include "FMemo.h"

#include "AppError.h"
#include "Clock.h"
#include "Cp932.h"
#include "EntryFiles.h"
#include "EntryText.h"
#include "EntryTitle.h"
#include "ErrorBox.h"
#include "FileMessages.h"
#include "IniFile.h"
#include "MemoEdit.h"
#include "MemoIcon.h"
#include "SettingsKeys.h"
#include "TemplateText.h"
#include "VirtualKey.h"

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

    IniFile ini(IniFile::settingsPath());
    if (ini.sectionExists(SettingsKeys::Memo) && ini.valueExists(SettingsKeys::Memo, SettingsKeys::FontSize))
        setFontSize(ini.readInteger(SettingsKeys::Memo, SettingsKeys::FontSize, 0));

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
    if (m_title.isEmpty())
        return;
    if (const auto date = EntryTitle::toDate(m_title)) {
        Year = date->year();
        Month = date->month();
    }
    for (const QString &path : EntryFiles::candidates(m_title, Year, Month)) {
        if (loadFile(path)) {
            m_fileName = path;
            m_loaded = true;
            return;
        }
    }
    m_fileName = EntryFiles::plainPath(m_title);
}

bool TMemoForm::loadFile(const QString &path)
{
    const EntryFiles::ReadResult read = EntryFiles::read(path, MaxEditableBytes);
    switch (read.status) {
    case EntryFiles::ReadResult::CannotOpen:
        return false;
    case EntryFiles::ReadResult::TooLarge:
        m_readOnly = true;
        Memo->clear();
        Memo->setReadOnly(true);
        Memo->setPlaceholderText(
            QStringLiteral("%1 は大きすぎるため表示できません。ファイルはそのまま残ります。").arg(path));
        Memo->setModified(false);
        return true;
    case EntryFiles::ReadResult::Ok:
        break;
    }
    const QString text = EntryText::toEditor(read.bytes);
    if (text != Memo->text())
        Memo->setText(text);
    Memo->setModified(false);
    return true;
}

void TMemoForm::FormDestroy()
{
    if (m_title.isEmpty() || !Memo->modified() || m_readOnly)
        return;
    const QStringList order = EntryFiles::saveOrder(Year, Month, m_title, m_fileName, m_loaded);
    if (order.isEmpty())
        throw AppError(FileMessages::cannotCreate(m_fileName));
    const auto bytes = EntryText::toFile(Memo->text());
    if (!bytes)
        throw AppError(FileMessages::cannotCreate(order.last()));
    for (const QString &path : order) {
        if (EntryFiles::write(path, *bytes))
            return;
    }
    throw AppError(FileMessages::cannotCreate(order.last()));
}

void TMemoForm::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

void TMemoForm::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Minimize;
    ErrorBox::guard([&] { FormClose(action); });
    if (action == CloseAction::Free)
        setAttribute(Qt::WA_DeleteOnClose);
    else if (action == CloseAction::Minimize) {
        event->ignore();
        showMinimized();
        return;
    } else if (action == CloseAction::None) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void TMemoForm::MemoKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (key < VirtualKey::F1 || key > VirtualKey::F12)
        return;
    IniFile ini(IniFile::settingsPath());
    const QByteArray name = QByteArray::number(key);
    if (shift & Qt::ShiftModifier) {
        const QString selected = Memo->textCursor().selectedText();
        ini.writeText(SettingsKeys::Input, name, EntryText::toFile(selected).value_or(QByteArray()));
        ini.updateFile();
        return;
    }
    if (!ini.sectionExists(SettingsKeys::Input) || !ini.valueExists(SettingsKeys::Input, name))
        return;
    const QByteArray text = TemplateText::fill(ini.readText(SettingsKeys::Input, name), Clock::today());
    Memo->replaceSelection(EntryText::toEditor(text));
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
