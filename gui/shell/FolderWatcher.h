// A change notification on one folder (its subfolders not included): fires
// Changed() on the owner's thread when a file in it is created, written,
// grows or shrinks, is moved in or out or removed. Built on inotify, whose
// descriptor the event loop watches, so appends to a file already there
// are seen as well.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace qv::gui {

class FolderWatcher : public QObject {
  Q_OBJECT
 public:
  explicit FolderWatcher(QObject* parent = nullptr);
  ~FolderWatcher() override;
  // Watches `folder` from now on (false when it cannot be watched).
  bool SetFolder(const QString& folder);
  void SetActive(bool active) { active_ = active; }

 signals:
  void Changed();

 private:
  void ReadEvents();
  int fd_ = -1;
  int wd_ = -1;
  bool active_ = true;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qv::gui
