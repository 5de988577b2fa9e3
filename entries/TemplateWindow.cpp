/*
 * An editing sheet for the function-key templates, with a label, a text field and a clear button
 * for each key. load() fills the fields from TemplateStore and marks them unmodified; from then on
 * each document's modified flag says whether its key has to be written. save() checks all the
 * fields first and then writes the modified ones, and the window closes only when it returns true.
 * Cancelling writes nothing, since the fields are the only place where edits are held.
 */
#include "entries/TemplateWindow.h"

#include "entries/core/EntryText.h"
#include "entries/core/TemplateStore.h"
#include "entries/core/VirtualKey.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Quillory {

namespace {

// Both ends count, hence the + 1. This and virtualKey() need the codes from F1 to F12 to be
// consecutive.
constexpr int Keys = VirtualKey::F12 - VirtualKey::F1 + 1;

// functionKey counts from 1: 1 gives F1 itself and 12 gives F1 + 11, which is F12.
int virtualKey(int functionKey)
{
    return VirtualKey::F1 + functionKey - 1;
}

} // namespace

TemplateWindow::TemplateWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateWindow"));
    setWindowTitle(QStringLiteral("定型文の一覧"));
    auto *column = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("F1〜F12 で入る定型文です。$year、$month、$day は入れた日の年・月・日に"
                                           "なります。\n空にしたキーは、押しても何も入りません。"),
                            this);
    note->setWordWrap(true);
    column->addWidget(note);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *sheet = new QWidget(scroll);
    auto *grid = new QGridLayout(sheet);
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    for (int key = 1; key <= Keys; ++key) {
        Row row;
        row.edit = new QPlainTextEdit(sheet);
        row.edit->setObjectName(QStringLiteral("TemplateEdit%1").arg(key));
        // Tab moves on to the next widget instead of typing a tab character.
        row.edit->setTabChangesFocus(true);
        row.edit->setFixedHeight(lineHeight * 3 + 10);
        // Keys 1 to 9 carry their number as the access key, as the window
        // list does.
        auto *label = new QLabel(key <= 9 ? QStringLiteral("F&%1").arg(key) : QStringLiteral("F%1").arg(key), sheet);
        label->setBuddy(row.edit);
        row.clear = new QPushButton(QStringLiteral("消去"), sheet);
        row.clear->setObjectName(QStringLiteral("ClearButton%1").arg(key));
        row.clear->setToolTip(QStringLiteral("F%1 の定型文を消します（保存したときに消えます）").arg(key));
        // The field's pointer is captured by value, because row is a local that ends with each
        // turn of the loop.
        connect(row.clear, &QPushButton::clicked, this, [edit = row.edit] {
            edit->clear();
            // Set by hand so that save() takes up this key even when the field was empty already.
            // That is how a stored empty template is removed: its field shows no text to delete.
            edit->document()->setModified(true);
            edit->setFocus(Qt::OtherFocusReason);
        });
        grid->addWidget(label, key - 1, 0, Qt::AlignTop);
        grid->addWidget(row.edit, key - 1, 1);
        grid->addWidget(row.clear, key - 1, 2, Qt::AlignTop);
        // Appended in key order, so the row of key n is at index n - 1, which edit() and
        // clearButton() rely on.
        m_rows.append(row);
    }
    scroll->setWidget(sheet);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SaveButton = new QPushButton(QStringLiteral("保存(&S)"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setAutoDefault(false);
    CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    column->addLayout(buttons);
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the rows to exist, as it reaches each field through edit().
    load();
    resize(560, 600);
}

// F1 is at index 0. value() returns a default Row for a number outside 1 to 12, where at() would
// assert or read past the list.
QPlainTextEdit *TemplateWindow::edit(int functionKey) const
{
    return m_rows.value(functionKey - 1).edit;
}

QPushButton *TemplateWindow::clearButton(int functionKey) const
{
    return m_rows.value(functionKey - 1).clear;
}

void TemplateWindow::load()
{
    for (int key = 1; key <= Keys; ++key) {
        QPlainTextEdit *field = edit(key);
        const std::optional<QByteArray> stored = TemplateStore::text(virtualKey(key));
        field->setPlainText(stored ? EntryText::toEditor(*stored) : QString());
        // A stored empty template and a key with none both give an empty field; only the
        // placeholder shows which it is.
        field->setPlaceholderText(stored ? QStringLiteral("（空の定型文: 選んだ文字列を消します）")
                                         : QStringLiteral("（なし）"));
        field->document()->setModified(false);
    }
}

bool TemplateWindow::save()
{
    return ErrorBox::guard([this] {
        // Every field is checked before anything is written, so that a
        // refused one leaves all the keys as they were.
        for (int key = 1; key <= Keys; ++key) {
            // Both passes read the field with toPlainText(), so the text checked here is the text
            // written below.
            const QString text = edit(key)->toPlainText();
            const QString bad = Cp932::unencodable(text);
            if (!bad.isEmpty()) {
                // Done before the throw, so that the caret waits in the first field that was
                // refused.
                edit(key)->setFocus(Qt::OtherFocusReason);
                throw AppError(
                    QStringLiteral("「%1」は設定ファイルに保存できない文字のため、F%2 の定型文を保存できません。"
                                   "それらの文字を消してから保存してください")
                        .arg(bad)
                        .arg(key));
            }
        }
        for (int key = 1; key <= Keys; ++key) {
            QPlainTextEdit *field = edit(key);
            // Untouched fields are skipped, and this is what preserves a stored empty template:
            // its field is empty too, and writing it would take the branch below that clears the
            // key.
            if (!field->document()->isModified())
                continue;
            const QString text = field->toPlainText();
            if (text.isEmpty())
                TemplateStore::clear(virtualKey(key));
            else
                TemplateStore::store(virtualKey(key), EntryText::toFile(text).value_or(QByteArray()));
            // Reset key by key, not at the end. If F3 and F5 were changed and writing F5 throws,
            // F3 is already stored and unmarked, and the next save writes only F5.
            field->document()->setModified(false);
        }
    });
}

} // namespace Quillory
