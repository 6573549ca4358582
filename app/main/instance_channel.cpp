#include "instance_channel.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "platform/local_line.h"

namespace rigwin {

namespace {

// A peer gets this long to send its line; then the connection is dropped.
constexpr int kPeerTimeoutMs = 2000;

}  // namespace

InstanceChannel::InstanceChannel(Handler handler)
    : handler_([handler = std::move(handler)](LocalCommand command, int) { handler(command); }) {}

InstanceChannel::InstanceChannel(ArgumentHandler handler) : handler_(std::move(handler)) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::Listen(const QString& path) {
    server_ = std::make_unique<QLocalServer>();
    // Only this user may connect: the socket is made owner-only before it becomes reachable.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        server_.reset();
        return false;
    }
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            // Only this user may ask, whatever the socket file's mode let through.
            if (!platform::LocalPeerIsSameUser(peer->socketDescriptor())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
            auto take = [this, peer] {
                // Read at most one line; anything longer than a command is dropped unread.
                const QByteArray data = peer->peek(kLocalCommandMax + 1);
                const qsizetype end = data.indexOf('\n');
                if (end < 0) {
                    if (data.size() > static_cast<qsizetype>(kLocalCommandMax))
                        peer->abort();
                    return;
                }
                int argument = 0;
                const LocalCommand command =
                    ParseLocalCommand(std::string_view(data.constData(), end), &argument);
                peer->abort();
                if (command != LocalCommand::kNone)
                    handler_(command, argument);
            };
            QObject::connect(peer, &QLocalSocket::readyRead, peer, take);
            take();
        }
    });
    return true;
}

bool InstanceChannel::AskToShow(const QString& path, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(500)) {
            // A listener of another user is not the copy we look for.
            if (!platform::LocalPeerIsSameUser(socket.socketDescriptor()))
                return false;
            socket.write("show\n");
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        if (clock.elapsed() >= waitMs)
            return false;
        // The first copy holds the lock but may not listen yet.
        QThread::msleep(100);
    }
}

}  // namespace rigwin
