// "Copias de Seguridad": the backup and restore dialog of a Firebird
// database over the server's backup and restore services. Made with a
// backup file, it backs the database up to that file at once (without being
// shown); shown, it backs up interactively (the file asked for, the
// server's progress lines listed, the two settings files copied beside the
// copy) or restores a copy over the database (after a confirmation, the
// settings files copied back). It cannot close while a service runs.
#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "core/DatabaseBackup.h"
#include "gui/shell/BaseForm.h"
#include "platform/db/IBX.h"

namespace qv::gui {

class TFIBBackup : public TFBaseForm {
  Q_OBJECT
 public:
  // `conexion`: the database's connection string ("host/port:path",
  // "host:path" or a local path); `baseDatos`: its open connection, closed
  // before a restore (may be null); the settings file travels as
  // `carpetaConfig` + `ficheroConfig` below the data folders; a non-empty
  // `ficheroBackup` runs the automatic backup to it.
  TFIBBackup(QWidget* owner, const std::string& conexion, qv::db::TIBDatabase* baseDatos,
             std::string carpetaConfig, std::string ficheroConfig, std::string ficheroBackup,
             qv::core::CredencialesBD credenciales, const QString& layoutFile = {});

  std::string ServidorBD, PuertoBD, RutaFicheroBD;
  qv::db::TIBDatabase* BaseDatos = nullptr;
  std::string CarpetaConfig, FicheroConfig, FicheroBackup;
  std::string FicheroRestaurar;  // a copy to restore without asking
  bool Restaurado = false;

  void acAutoBackupExecute();
  void acBackupExecute();
  void acRestoreExecute();
  // Shows the dialog for a restore (the backup's command hidden).
  void MostrarRestauracion();
  bool Activo() const { return activo_; }

  // The dialog may close only while neither service runs.
  void done(int r) override;

  QTreeWidget* lvStatus() const { return lvStatus_; }
  QLineEdit* edSourceDB() const { return edSourceDB_; }
  QLineEdit* edTargetDB() const { return edTargetDB_; }
  QPushButton* bBackup() const { return bBackup_; }
  QPushButton* bRestore() const { return bRestore_; }

  // The file dialogs and message boxes (tests answer them): `guardar` for
  // the backup's save dialog, else the restore's open dialog; empty when
  // cancelled.
  std::function<QString(bool guardar, const QString& propuesto)> ElegirFichero;
  std::function<QMessageBox::StandardButton(const QString& titulo, const QString& texto)> Confirmar;
  std::function<void(QMessageBox::Icon icono, const QString& titulo, const QString& texto)> Avisar;

  // Where the two settings files lie: the data folder's and the user's.
  std::string ConfigGeneral() const;
  std::string ConfigUsuario() const;

 private:
  qv::db::ServiceConnection Conexion() const;
  void Listar(const std::string& linea);
  void Ocupar(bool activo);
  void CopiarConfiguracion(bool haciaCopia, const std::string& copia) const;

  qv::core::CredencialesBD credenciales_;
  std::string conexion_;
  bool activo_ = false;
  QElapsedTimer refresco_;
  QLabel *lbSourceDB_, *lbTargetDB_, *imgBackup_;
  QLineEdit *edSourceDB_, *edTargetDB_;
  QTreeWidget* lvStatus_;
  QPushButton *bBackup_, *bRestore_;
};

}  // namespace qv::gui
