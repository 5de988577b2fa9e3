#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace Quillory {

// The word between two runs of the program on the same journal folder: the
// run that holds the journal listens on a local socket, and a later start
// asks it to bring its window forward instead of opening the journal a
// second time.
class RunningInstance final : public QObject
{
    Q_OBJECT

public:
    explicit RunningInstance(QObject *parent = nullptr);
    ~RunningInstance() override;

    // Listens at name (a socket path). The caller holds the journal's lock,
    // so a socket already there was left by a run that crashed and is
    // removed first. False when it cannot listen.
    bool listen(const QString &name);
    // Stops answering: the program is ending.
    void close();

    // Asks the run listening at name to bring its window forward. True when
    // it answered that it did within timeoutMs; false when nothing listens
    // there or it did not answer in time.
    static bool askToComeForward(const QString &name, int timeoutMs);

Q_SIGNALS:
    void comeForwardRequested();

private:
    void answer();

    QLocalServer *m_server;
};

} // namespace Quillory
