#include "entries/DifferenceView.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Quillory {

DifferenceView::DifferenceView(const QString &title, const QString &difference, QWidget *parent)
    : QDialog(parent)
    , Text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("DifferenceView"));
    setWindowTitle(QStringLiteral("違い: %1").arg(title));
    auto *column = new QVBoxLayout(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setPlainText(difference);
    column->addWidget(Text);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(close);
    resize(640, 480);
}

} // namespace Quillory
