#pragma once

#include <QFrame>

class QLabel;
class QTimer;
class QToolButton;

namespace Quillory {

// A line across the main window above the entry windows that tells what
// the person should know without stopping them: what a command did (it
// goes by itself after a while) or a lasting state of the journal (it
// stays until closed). Nothing in it has to be answered.
class MessageBar final : public QFrame
{
    Q_OBJECT

public:
    enum class Lasting { UntilClosed, AWhile };

    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the message in place of the one shown.
    void say(const QString &message, Lasting lasting);

    // How long a message that goes by itself stays.
    static constexpr int AWhileMs = 20000;

    QLabel *MessageLabel;
    QToolButton *CloseButton;

private:
    QTimer *m_timer;
};

} // namespace Quillory
