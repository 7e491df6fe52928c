/*
 * Asks for a code in a modal input box and blocks the caller until it is answered, running the box
 * on the application's thread whichever thread asks.
 */
#include "gui/shell/PeticionCodigo.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

namespace qv::gui {

bool PeticionCodigoPanel::PedirCodigo(const std::string& titulo, const std::string& texto, std::string& codigo) {
  bool aceptado = false;
  auto run = [&] {
    QInputDialog box(parent_ ? parent_ : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("PeticionCodigoProveedor"));
    box.setWindowTitle(QString::fromStdString(titulo));
    box.setLabelText(QString::fromStdString(texto));
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(QString::fromStdString(codigo));
    box.setOkButtonText(QStringLiteral("&Aceptar"));
    box.setCancelButtonText(QStringLiteral("&Cancelar"));
    if (antesDeMostrar) antesDeMostrar(box);
    if (box.exec() == QDialog::Accepted) {
      // Written only on OK, so cancelling leaves the caller's code as it was.
      codigo = box.textValue().trimmed().toStdString();
      aceptado = true;
    }
  };
  // A blocking queued call to one's own thread would deadlock, hence the direct run. The lambda
  // may capture locals by reference because the caller waits for it to finish.
  if (QThread::currentThread() == qApp->thread()) run();
  else QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
  return aceptado;
}

}  // namespace qv::gui
