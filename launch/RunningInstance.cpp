#include "launch/RunningInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

namespace Quillory {

namespace {

const QByteArray Request = QByteArrayLiteral("come forward\n");
const QByteArray Answer = QByteArrayLiteral("done\n");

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

bool RunningInstance::askToComeForward(const QString &name, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(Request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (!reply.endsWith('\n')) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        reply += socket.readAll();
    }
    return reply == Answer;
}

} // namespace Quillory
