// One panel per user session: a lock file and a local socket, both named
// after "Quiventa Server GUI" (with the user's id, so that two sessions of
// different users do not meet). The first instance holds the lock and
// listens; a later start connects, asks the running one to bring its main
// window to the front and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace qv::gui {

inline constexpr const char* kNombreInstancia = "Quiventa Server GUI";

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // folder: where the lock file lies (empty: the runtime or temp folder).
  explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the first instance (it then listens);
  // otherwise it has told the running one to show itself (bounded waits).
  bool Acquire();
  QString LockPath() const { return lockPath_; }
  QString ServerName() const { return serverName_; }

 signals:
  // Another start asked the running instance to show its window.
  void ActivationRequested();

 private:
  QString lockPath_;
  QString serverName_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace qv::gui
