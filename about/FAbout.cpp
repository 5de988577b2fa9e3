/*
 * Builds a small fixed-size modal dialog whose children are placed by pixel coordinates instead of
 * a layout, with a picture that logo() paints while the window is constructed. Each show event
 * moves the window to the middle of the primary screen's free area before the base class handles
 * it. Closing only ends the dialog with a result, so one object can be shown repeatedly.
 */
#include "about/FAbout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace Quillory {

// Starts null, and the constructor does not register the new window here; whoever creates the form
// assigns it.
TAboutForm *AboutForm = nullptr;

namespace {

// A 79 by 33 picture: a quill over the name.
QPixmap logo()
{
    QPixmap pixmap(79, 33);
    pixmap.fill(QColor(0xf4, 0xee, 0xdc));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x30, 0x20), 1));
    p.setBrush(QColor(0xff, 0xff, 0xff));
    QPolygonF feather;
    feather << QPointF(4, 30) << QPointF(14, 6) << QPointF(24, 2) << QPointF(16, 16);
    p.drawPolygon(feather);
    p.drawLine(QPointF(4, 30), QPointF(18, 10));
    QFont font(QStringLiteral("serif"));
    font.setPixelSize(12);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x30, 0x70));
    // Shrink the name until it fits beside the quill, whatever face the
    // system gives for "serif".
    const QRect room(22, 6, 56, 22);
    // Goes from 12 pixels down to 7 at the lowest, so at most five steps, and the name is drawn at
    // 7 even if it is still wider than 56 pixels. The painter keeps its own copy of the font,
    // which is why setFont() is repeated after each change.
    while (font.pixelSize() > 7 && QFontMetrics(font).horizontalAdvance(QStringLiteral("Quillory")) > room.width()) {
        font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
    }
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillory"));
    return pixmap;
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("Quilloryのバージョン情報"));
    setFixedSize(312, 213);
    setModal(true);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(8, 8, 113, 65);
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image->setPixmap(logo());

    Label = new QLabel(QStringLiteral("Quillory Version1.11.1"), this);
    Label->setObjectName(QStringLiteral("Label"));
    // Only the corner (56, 72) of this box lasts, because adjustSize() below replaces the 227 by
    // 21 size.
    Label->setGeometry(56, 72, 227, 21);
    QFont bold = font();
    bold.setPixelSize(21);
    bold.setBold(true);
    Label->setFont(bold);
    // Labels size themselves to their text; the designed box is what the
    // face it was designed with needed.
    Label->adjustSize();

    CopyrigntLabel = new QLabel(QStringLiteral("Copyright (C) 2026 The Quillory developers"), this);
    CopyrigntLabel->setObjectName(QStringLiteral("CopyrigntLabel"));
    CopyrigntLabel->move(40, 112);
    CopyrigntLabel->adjustSize();

    MailAddressLabel = new QLabel(QStringLiteral("quillory@example.org"), this);
    MailAddressLabel->setObjectName(QStringLiteral("MailAddressLabel"));
    MailAddressLabel->move(160, 152);
    MailAddressLabel->adjustSize();

    CloseButton = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setGeometry(120, 184, 75, 25);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void TAboutForm::showEvent(QShowEvent *event)
{
    // Centred on the screen each time it is shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // frameGeometry() includes the title bar and border, and move() positions that same frame,
        // so the two agree. A 312 by 240 frame on a free area of 1920 by 1040 at the origin has
        // its centre put at (959, 519) and its corner at (804, 400).
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}

} // namespace Quillory
