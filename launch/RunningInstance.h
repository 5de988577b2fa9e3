#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;

namespace Quillory {

// The word between two runs of the program on the same journal folder: the
// run that holds the journal listens on a local socket, and a later start
// asks it to bring its window forward instead of opening the journal a
// second time. Both sides take the word of the person's own programs
// only: the socket's other end is asked which user it runs as.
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

    enum class Reply {
        CameForward, // it answered that it did
        NoAnswer, // nothing listens there, or it did not answer in time
        OtherUser, // another user's program listens there: it was told nothing
    };
    Q_ENUM(Reply)
    // Asks the run listening at name to bring its window forward, waiting
    // up to timeoutMs. For OtherUser, listener (when given) is that user.
    static Reply askToComeForward(const QString &name, int timeoutMs, uid_t *listener = nullptr);

Q_SIGNALS:
    void comeForwardRequested();

private:
    void answer();

    QLocalServer *m_server;
};

} // namespace Quillory
