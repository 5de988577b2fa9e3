#pragma once

#include <QDialog>
#include <QList>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace Quillory {

// The twelve function-key templates side by side, to read, change and
// clear. They are kept where the keys keep them (TemplateStore), so what is
// saved here is what F1 to F12 insert from then on, in every entry window.
class TemplateWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit TemplateWindow(QWidget *parent = nullptr);

    // The key's field, F1 to F12 by number.
    QPlainTextEdit *edit(int functionKey) const;
    QPushButton *clearButton(int functionKey) const;
    QPushButton *SaveButton;
    QPushButton *CancelButton;

    // Reads the templates into the fields again, dropping what was typed.
    void load();
    // Writes every field that was changed: its text as the template, or,
    // when emptied, no template at all. True when all were written; a
    // character the settings file cannot hold or a failed write is told in
    // the error box and leaves the window open.
    bool save();

private:
    struct Row
    {
        QPlainTextEdit *edit = nullptr;
        QPushButton *clear = nullptr;
    };
    QList<Row> m_rows;
};

} // namespace Quillory
