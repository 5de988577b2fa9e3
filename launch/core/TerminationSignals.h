#pragma once

#include <QObject>

class QSocketNotifier;

namespace Quillory {

// The requests to end that the system sends a desktop program (logout,
// shutdown, a terminal closing: SIGTERM, SIGHUP, SIGINT) become one signal
// in the event loop, so that the program ends as if its window had been
// closed and saves what is open instead of dying with it.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void requested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Quillory
