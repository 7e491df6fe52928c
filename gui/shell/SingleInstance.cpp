/*
 * Lets one process per user hold a lock file and listen on a local socket beside it. Acquire
 * either takes the lock and serves later starts, emitting ActivationRequested for each "show"
 * received, or sends that word to the holder and returns false.
 */
#include "gui/shell/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace qv::gui {

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent) {
  // User id 1000 gives "Quiventa_Server_GUI_1000.lock" and the same name with ".sock".
  QString base = QString::fromUtf8(kNombreInstancia).replace(QLatin1Char(' '), QLatin1Char('_'));
  base += QLatin1Char('_') + QString::number(::getuid());
  QString dir = folder;
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  lockPath_ = QDir(dir).filePath(base + QStringLiteral(".lock"));
  serverName_ = QDir(dir).filePath(base + QStringLiteral(".sock"));
}

SingleInstance::~SingleInstance() {
  // The socket closes before the lock is freed; closed later, it could remove the socket file a
  // new holder had just made.
  server_.reset();
  if (lock_) lock_->unlock();
}

bool SingleInstance::Acquire() {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // a lock of a process that is gone is taken over
  if (lock_->tryLock(100)) {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crash would make listen fail. Holding the lock means it belongs to
    // no running instance.
    QLocalServer::removeServer(serverName_);
    server_->listen(serverName_);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* s = server_->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        s->waitForReadyRead(500);
        if (s->readAll().startsWith("show")) emit ActivationRequested();
        s->disconnectFromServer();
      }
    });
    return true;
  }
  lock_.reset();
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (socket.waitForConnected(1000)) {
    socket.write("show\n");
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
  }
  return false;
}

}  // namespace qv::gui
