#include "launch/RunningInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillory {

namespace {

const QByteArray Request = QByteArrayLiteral("come forward\n");
const QByteArray Answer = QByteArrayLiteral("done\n");

// The user the program at the socket's other end runs as.
std::optional<uid_t> peerUser(const QLocalSocket &socket)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

RunningInstance::RunningInstance(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Only this person's programs may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RunningInstance::answer);
}

RunningInstance::~RunningInstance()
{
    close();
}

bool RunningInstance::listen(const QString &name)
{
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void RunningInstance::close()
{
    if (m_server->isListening())
        m_server->close();
}

void RunningInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The socket's mode keeps others out; should one get in all the
        // same, it learns nothing and moves no window.
        if (peerUser(*socket) != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            if (line == Request) {
                Q_EMIT comeForwardRequested();
                socket->write(Answer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

RunningInstance::Reply RunningInstance::askToComeForward(const QString &name, int timeoutMs, uid_t *listener)
{
    if (name.isEmpty())
        return Reply::NoAnswer;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return Reply::NoAnswer;
    // Only the person's own program may say it came forward: another
    // user's would make this start end as if it had.
    const std::optional<uid_t> peer = peerUser(socket);
    if (peer != ::geteuid()) {
        if (listener)
            *listener = peer.value_or(uid_t(-1));
        socket.abort();
        return Reply::OtherUser;
    }
    socket.write(Request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return Reply::NoAnswer;
    QByteArray reply;
    while (!reply.endsWith('\n')) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return Reply::NoAnswer;
        reply += socket.readAll();
    }
    return reply == Answer ? Reply::CameForward : Reply::NoAnswer;
}

} // namespace Quillory
