#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Quillory {

// The About window: built once, shown modally whenever it is asked for.
class TAboutForm final : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget *parent = nullptr);

    QLabel *Image;
    QLabel *Label;
    QLabel *CopyrigntLabel;
    QLabel *MailAddressLabel;
    QPushButton *CloseButton;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TAboutForm *AboutForm;

} // namespace Quillory
