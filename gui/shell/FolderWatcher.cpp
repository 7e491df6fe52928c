/*
 * Turns inotify events on one folder into Changed(): the constructor opens a non-blocking
 * descriptor, SetFolder replaces the previous watch, and the event loop calls ReadEvents when data
 * is waiting.
 */
#include "gui/shell/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace qv::gui {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadEvents(); });
  }
}

FolderWatcher::~FolderWatcher() {
  // The notifier goes first, so the event loop does not poll a closed descriptor.
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool FolderWatcher::SetFolder(const QString& folder) {
  if (fd_ < 0) return false;
  if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
  wd_ = ::inotify_add_watch(fd_, folder.toUtf8().constData(),
                            IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CLOSE_WRITE | IN_ATTRIB);
  return wd_ >= 0;
}

void FolderWatcher::ReadEvents() {
  alignas(inotify_event) char buffer[8192];
  bool any = false;
  for (;;) {
    // Non-blocking: once the queue is drained the read returns -1 and ends the loop.
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    any = true;
  }
  // One signal for the whole burst of events.
  if (any && active_) emit Changed();
}

}  // namespace qv::gui
