// The about box: a borderless picture window with the versions of the panel
// and of the service, the legal notice, the telephone line and the link to
// the maker's support page, taken from the panel's version resource. Made
// once and hidden; every close only hides it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace qv::core {
class TAppVersionInfo;
}

namespace qv::gui {

class TFSplash : public QDialog {
  Q_OBJECT
 public:
  // serviceVersion: the service program's version (empty when not installed).
  TFSplash(const qv::core::TAppVersionInfo& info, const QString& serviceVersion, QWidget* parent = nullptr);

  QLabel* lbGUIVersion() const { return gui_; }
  QLabel* lbSVCVersion() const { return svc_; }
  QLabel* LabelLegalCopyright() const { return legal_; }
  QLabel* LabelTelefono() const { return phone_; }
  QLabel* LabelWWW() const { return www_; }
  QPushButton* bCerrar() const { return close_; }
  const QString& UrlSoporte() const { return url_; }
  // Opens an address (the desktop's browser unless a test sets another).
  std::function<void(const QString&)> openUrl;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QLabel *gui_, *svc_, *legal_, *phone_, *www_;
  QPushButton* close_;
  QString url_;
};

}  // namespace qv::gui
