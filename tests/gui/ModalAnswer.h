#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Quillory {

// Answers the modal dialog a handler is expected to open, from inside the
// dialog's own event loop. Armed before the handler runs; it polls for the
// dialog until a deadline, hands it to the answer, which must close it, and
// afterwards tells whether that happened:
//
//     ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *dialog) {
//         auto *box = static_cast<QMessageBox *>(dialog);
//         ...
//         box->button(QMessageBox::Ok)->click();
//     });
//     form.DeleteNodeMenuItemClick();
//     QVERIFY2(answer.wait(), qPrintable(answer.failure()));
//
// A dialog that does not come, is not the one expected, or is not closed
// by the answer makes the test fail instead of hang: the dialog still open
// at the deadline is rejected so that the handler can go on.
class ModalAnswer final
{
public:
    using Match = std::function<bool(QWidget *)>;
    using Answer = std::function<void(QWidget *)>;

    static constexpr int DefaultTimeoutMs = 10000;

    // Answers the first modal widget that matches, waiting for it until
    // timeoutMs from now.
    ModalAnswer(Match match, Answer answer, int timeoutMs = DefaultTimeoutMs)
        : m_match(std::move(match))
        , m_answer(std::move(answer))
        , m_deadline(timeoutMs)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(PollIntervalMs);
    }

    // Matches a modal widget of the type Dialog.
    template<typename Dialog>
    static Match ofType()
    {
        return [](QWidget *widget) { return qobject_cast<Dialog *>(widget) != nullptr; };
    }

    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    // Processes events until the dialog has been answered and closed, or
    // the deadline has passed; true when answered and closed. Call it after
    // the handler returns: a dialog opened with open() rather than exec()
    // is answered while waiting here.
    [[nodiscard]] bool wait()
    {
        const int left = int(qMax<qint64>(0, m_deadline.remainingTime()));
        (void)QTest::qWaitFor([this] { return m_state != State::Waiting; }, left);
        if (m_state == State::Waiting)
            fail(QStringLiteral("no modal dialog appeared within the deadline"));
        return m_state == State::Answered;
    }

    QString failure() const { return m_failure; }

private:
    static constexpr int PollIntervalMs = 10;

    enum class State { Waiting, Answered, Failed };

    void poll()
    {
        if (m_state != State::Waiting)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && m_match(modal)) {
            m_poll.stop();
            QPointer<QWidget> dialog(modal);
            m_answer(modal);
            if (dialog && dialog->isVisible()) {
                fail(QStringLiteral("the answer left the dialog \"%1\" open").arg(dialog->windowTitle()));
                dismiss(dialog);
                return;
            }
            m_state = State::Answered;
            return;
        }
        if (m_deadline.hasExpired()) {
            m_poll.stop();
            if (modal) {
                fail(QStringLiteral("the modal dialog \"%1\" (%2) is not the one expected")
                         .arg(modal->windowTitle(), QString::fromLatin1(modal->metaObject()->className())));
                dismiss(modal);
            } else {
                fail(QStringLiteral("no modal dialog appeared within the deadline"));
            }
        }
    }

    // Ends the dialog's exec() so that the handler returns and the test
    // reports instead of hanging.
    static void dismiss(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }

    void fail(const QString &why)
    {
        m_state = State::Failed;
        if (m_failure.isEmpty())
            m_failure = why;
    }

    Match m_match;
    Answer m_answer;
    QDeadlineTimer m_deadline;
    QTimer m_poll;
    State m_state = State::Waiting;
    QString m_failure;
};

} // namespace Quillory
