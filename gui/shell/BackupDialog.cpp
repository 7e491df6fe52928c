/*
 * Runs backups and restores in the window's own thread: the service call returns only when the
 * work has ended, and in the interactive commands Listar handles pending events between the
 * server's lines. Those events can reach this dialog again in the middle of a call, so Ocupar sets
 * activo_ and the two interactive commands and done return at once while it is set. The
 * constructor splits the connection string into server, port and path and leaves the dialog in
 * backup form. MostrarRestauracion turns it into a restore dialog and has to run before
 * acRestoreExecute, which reads its target from the edit filled there.
 */
#include "gui/shell/BackupDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <ctime>
#include <filesystem>

#include "core/LogFiles.h"
#include "core/VistaPaths.h"
#include "gui/shell/Resources.h"

namespace qv::gui {

namespace fs = std::filesystem;

namespace {

// Two semicolons separate the filters of a Qt file dialog; the first one is selected when it
// opens, and it matches the default suffix FBK.
const char* const kFiltro =
    "Copias de seguridad Firebird (*.FBK);;Copias de seguridad Interbase (*.GBK);;Todos los archivos (*)";

// Override cursors form a stack, so each one set must be taken off once. The destructor does it on
// every way out of the block, early returns and exceptions included; a copy would take one off too
// many.
struct Cursor {
  Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Cursor() { QApplication::restoreOverrideCursor(); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
};

// The error_code form does not throw on a missing settings file or a folder that cannot be
// written, so neither can turn a finished backup or restore into a failure. An existing target is
// replaced.
void Copiar(const std::string& desde, const std::string& hasta) {
  std::error_code ec;  // the outcome is of no matter
  fs::copy_file(desde, hasta, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

// The base form is built first and provides the panel, the caption and the buttons used here. The
// string parameters are moved into the members, so the body must read the members, as it does with
// FicheroBackup. With a backup file given, the constructor returns only after that backup has
// ended.
TFIBBackup::TFIBBackup(QWidget* owner, const std::string& conexion, qv::db::TIBDatabase* baseDatos,
                       std::string carpetaConfig, std::string ficheroConfig, std::string ficheroBackup,
                       qv::core::CredencialesBD credenciales, const QString& layoutFile)
    : TFBaseForm(owner, layoutFile),
      BaseDatos(baseDatos),
      CarpetaConfig(std::move(carpetaConfig)),
      FicheroConfig(std::move(ficheroConfig)),
      FicheroBackup(std::move(ficheroBackup)),
      credenciales_(std::move(credenciales)),
      conexion_(conexion) {
  setObjectName(QStringLiteral("FIBBackup"));
  setWindowTitle(QStringLiteral("Copias de Seguridad"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  lbBaseCaption()->setText(QStringLiteral("IB/FB Backup/Restore Service"));
  btnOk()->setVisible(false);
  btnClose()->setText(QStringLiteral("Salir"));  // acSalir
  btnClose()->setIcon(TFResources::Get().Icono22(kImgSalir));
  const qv::core::PartesConexion partes = qv::core::DividirCadenaConexion(conexion);
  ServidorBD = partes.servidor;
  PuertoBD = partes.puerto;
  RutaFicheroBD = partes.ruta;

  auto* root = new QVBoxLayout(pnBaseMain());
  root->setContentsMargins(10, 8, 10, 4);
  auto* cabecera = new QHBoxLayout;
  imgBackup_ = new QLabel(pnBaseMain());
  imgBackup_->setObjectName(QStringLiteral("imgBackup"));
  imgBackup_->setPixmap(TFResources::Get().Icono32(kImgRealizarCopia).pixmap(32, 32));
  cabecera->addWidget(imgBackup_, 0, Qt::AlignTop);
  auto* campos = new QVBoxLayout;
  lbSourceDB_ = new QLabel(pnBaseMain());
  lbSourceDB_->setObjectName(QStringLiteral("lbSourceDB"));
  lbSourceDB_->setWordWrap(true);
  edSourceDB_ = new QLineEdit(pnBaseMain());
  edSourceDB_->setObjectName(QStringLiteral("edSourceDB"));
  edSourceDB_->setReadOnly(true);
  lbTargetDB_ = new QLabel(pnBaseMain());
  lbTargetDB_->setObjectName(QStringLiteral("lbTargetDB"));
  lbTargetDB_->setWordWrap(true);
  edTargetDB_ = new QLineEdit(pnBaseMain());
  edTargetDB_->setObjectName(QStringLiteral("edTargetDB"));
  edTargetDB_->setReadOnly(true);
  for (QWidget* w : {static_cast<QWidget*>(lbSourceDB_), static_cast<QWidget*>(edSourceDB_),
                     static_cast<QWidget*>(lbTargetDB_), static_cast<QWidget*>(edTargetDB_)})
    campos->addWidget(w);
  cabecera->addLayout(campos, 1);
  root->addLayout(cabecera);
  lvStatus_ = new QTreeWidget(pnBaseMain());
  lvStatus_->setObjectName(QStringLiteral("lvStatus"));
  lvStatus_->setColumnCount(1);
  lvStatus_->setHeaderHidden(true);
  lvStatus_->setRootIsDecorated(false);
  root->addWidget(lvStatus_, 1);
  auto* botones = new QHBoxLayout;
  bBackup_ = new QPushButton(TFResources::Get().Icono22(kImgRealizarCopia), QStringLiteral("Realizar Copia"),
                             pnBaseMain());
  bBackup_->setObjectName(QStringLiteral("acBackup"));
  bRestore_ = new QPushButton(TFResources::Get().Icono22(kImgRestaurarCopia), QStringLiteral("Restaurar Copia"),
                              pnBaseMain());
  bRestore_->setObjectName(QStringLiteral("acRestore"));
  // Without autoDefault, Enter pressed in another control of the dialog cannot start a backup or a
  // restore.
  for (QPushButton* b : {bBackup_, bRestore_}) {
    b->setAutoDefault(false);
    b->setMinimumSize(150, 30);
    botones->addWidget(b);
  }
  botones->addStretch(1);
  root->addLayout(botones);
  connect(bBackup_, &QPushButton::clicked, this, [this] { acBackupExecute(); });
  connect(bRestore_, &QPushButton::clicked, this, [this] { acRestoreExecute(); });
  resize(640, 480);

  ElegirFichero = [this](bool guardar, const QString& propuesto) {
    const QString titulo = QStringLiteral("Seleccionar copia de seguridad ...");
    QFileDialog d(this, titulo, propuesto, QString::fromLatin1(kFiltro));
    // Added to a name typed without an extension: "copia" becomes "copia.FBK".
    d.setDefaultSuffix(QStringLiteral("FBK"));
    d.setAcceptMode(guardar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(guardar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (guardar) d.selectFile(propuesto);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  // No is the default button, so Enter pressed without reading does not confirm.
  Confirmar = [this](const QString& titulo, const QString& texto) {
    return QMessageBox::question(this, titulo, texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  };
  Avisar = [this](QMessageBox::Icon icono, const QString& titulo, const QString& texto) {
    QMessageBox box(icono, titulo, texto, QMessageBox::Ok, this);
    box.exec();
  };

  // In backup form: the restore's command hidden.
  bRestore_->setVisible(false);
  edSourceDB_->setText(QString::fromStdString(RutaFicheroBD));
  lbSourceDB_->setText(QString::fromUtf8(
      "Ruta de la Base de Datos a Copiar (la ruta debe existir en el servidor donde estén los datos):"));
  lbTargetDB_->setText(QString::fromUtf8(
      "Ruta y Nombre de la Base de Datos Destino (la ruta debe existir en el servidor donde estén los datos):"));
  lbBaseCaption()->setText(QStringLiteral("Realizar Copia de Seguridad"));
  // Has to stay last: the automatic backup uses the target edit, the buttons and the members set
  // above.
  if (!FicheroBackup.empty()) acAutoBackupExecute();
}

// Turns the roles of the two edits round: the database becomes the target and the source stays
// empty until a copy is chosen.
void TFIBBackup::MostrarRestauracion() {
  bBackup_->setVisible(false);
  bRestore_->setVisible(true);
  imgBackup_->setPixmap(TFResources::Get().Icono32(kImgRestaurarCopia).pixmap(32, 32));
  lbBaseCaption()->setText(QStringLiteral("Restaurar Copia de Seguridad"));
  lbSourceDB_->setText(QString::fromUtf8("Copia de Seguridad a Restaurar:"));
  edSourceDB_->clear();
  edTargetDB_->setText(QString::fromStdString(RutaFicheroBD));
}

// Built anew at each call from the public fields, so a change to them counts from the next service
// call on. The automatic backup does not pass here; it uses the whole string in conexion_.
qv::db::ServiceConnection TFIBBackup::Conexion() const {
  return qv::core::ConexionServicio({ServidorBD, PuertoBD, RutaFicheroBD}, credenciales_);
}

// Disabling the buttons is not enough, because Escape or the window's frame can still ask for a
// close; done checks the flag for those.
void TFIBBackup::Ocupar(bool activo) {
  activo_ = activo;
  bBackup_->setEnabled(!activo);  // acBackupUpdate
  bRestore_->setEnabled(!activo);  // acRestoreUpdate
  btnClose()->setEnabled(!activo);
}

// The close button, Escape and the window's frame all end here. A close can arrive through the
// events handled in Listar, while the service call below it on the stack still uses this object,
// so it is ignored until Ocupar(false).
void TFIBBackup::done(int r) {
  if (activo_) return;
  TFBaseForm::done(r);
}

void TFIBBackup::Listar(const std::string& linea) {
  // Made with the tree as its parent, the item is appended to the list and owned by it.
  auto* item = new QTreeWidgetItem(lvStatus_, QStringList{QString::fromStdString(linea)});
  // The list follows the server's lines and the window stays alive; a busy
  // server writes lines faster than a screen can show them.
  if (!refresco_.isValid() || refresco_.elapsed() >= 40) {
    lvStatus_->scrollToItem(item);
    QCoreApplication::processEvents();
    refresco_.start();
  }
}

void TFIBBackup::acAutoBackupExecute() {
  edTargetDB_->setText(QString::fromStdString(FicheroBackup));
  Cursor cursor;
  Ocupar(true);
  // Waits for the server and writes the outcome to the log.
  qv::core::RealizarBackup(conexion_, credenciales_, FicheroBackup);
  Ocupar(false);
}

// Only one "/" is added, before CarpetaConfig, so that folder has to bring its own at the end:
// "datos/" and "a.ini" give ".../datos/a.ini", while "datos" would give ".../datosa.ini".
std::string TFIBBackup::ConfigGeneral() const {
  auto& paths = qv::core::TVistaPaths::GetInstance();
  return paths.GetCommonAppDataPath() + paths.GetSubPath() + "/" + CarpetaConfig + FicheroConfig;
}

std::string TFIBBackup::ConfigUsuario() const {
  auto& paths = qv::core::TVistaPaths::GetInstance();
  return paths.GetAppDataPath() + paths.GetSubPath() + "/" + CarpetaConfig + FicheroConfig;
}

// The settings files beside a copy: the copy's name, ".general." or
// ".user." and the file's own name.
void TFIBBackup::CopiarConfiguracion(bool haciaCopia, const std::string& copia) const {
  // Without a file name the paths would point at folders, and there is nothing to copy.
  if (FicheroConfig.empty()) return;
  auto& paths = qv::core::TVistaPaths::GetInstance();
  if (paths.GetCommonAppDataPath().empty() && paths.GetAppDataPath().empty()) return;
  // For the copy "c.FBK" and the file "a.ini" these are "c.FBK.general.a.ini" and
  // "c.FBK.user.a.ini". Both directions build the names here, so a change to the pattern would
  // stop a restore from finding the files left beside earlier copies.
  const std::string general = copia + ".general." + FicheroConfig;
  const std::string usuario = copia + ".user." + FicheroConfig;
  if (haciaCopia) {
    Copiar(ConfigGeneral(), general);
    Copiar(ConfigUsuario(), usuario);
  } else {
    // A copy without settings files beside it leaves the current ones as they are, since the copy
    // fails before it touches its target.
    Copiar(general, ConfigGeneral());
    Copiar(usuario, ConfigUsuario());
  }
}

void TFIBBackup::acBackupExecute() {
  if (activo_) return;
  lvStatus_->clear();
  const QString propuesto =
      QString::fromStdString(qv::core::NombreFicheroBackup(RutaFicheroBD, std::time(nullptr)));
  const QString fichero = ElegirFichero(true, propuesto);
  if (fichero.isEmpty()) return;
  edTargetDB_->setText(fichero);
  // Set only after the file dialog has closed, so that the user does not choose a file under a
  // wait cursor.
  Cursor cursor;
  Ocupar(true);
  try {
    // The copy may go into the service's own backup folder beside the
    // database, when this account cannot keep it no more open than the
    // database where the user chose: the settings files go beside it.
    std::string aviso;
    // The path returned is the one really written and may differ from the chosen one; everything
    // after this point must use it.
    const std::string escrito = qv::core::BackupConModoDeLaBaseDeDatos(
        {ServidorBD, PuertoBD, RutaFicheroBD}, fichero.toStdString(),
        [&](const std::string& f) {
          qv::db::BackupDatabase(Conexion(), RutaFicheroBD, f, [this](const std::string& l) { Listar(l); });
        },
        &aviso);
    if (escrito != fichero.toStdString()) edTargetDB_->setText(QString::fromStdString(escrito));
    // A copy left more open than the database (or one whose mode cannot be
    // checked) is told here as well as in the log.
    if (!aviso.empty()) Listar(aviso);
    lvStatus_->scrollToBottom();
    CopiarConfiguracion(true, escrito);
  } catch (const std::exception& e) {
    const QString texto = QString::fromUtf8("Excepción haciendo backup: ") + QString::fromUtf8(e.what());
    // Listar can handle events, so the line is added while activo_ still blocks a second command
    // or a close.
    Listar(texto.toStdString());
    Ocupar(false);
    Avisar(QMessageBox::Critical, QStringLiteral("Backup"), texto);
    return;
  }
  Ocupar(false);
}

void TFIBBackup::acRestoreExecute() {
  if (activo_) return;
  // Cleared before any of the early returns, so a refusal, a cancelled dialog or a failure leaves
  // it false, even after an earlier restore that succeeded.
  Restaurado = false;
  // A copy set beforehand in FicheroRestaurar skips both this question and the file dialog below.
  if (FicheroRestaurar.empty() &&
      Confirmar(QStringLiteral("Restaurar copia"),
                QString::fromUtf8("Antes de continuar, asegúrese de que todos los puestos que trabajan con esta Base "
                                  "de Datos están cerrados.\n\nEste proceso reemplazará los datos existentes por los "
                                  "seleccionados. ¿Está seguro de continuar?")) != QMessageBox::Yes)
    return;
  lvStatus_->clear();
  const QString copia = FicheroRestaurar.empty() ? ElegirFichero(false, {}) : QString::fromStdString(FicheroRestaurar);
  if (copia.isEmpty()) return;
  edSourceDB_->setText(copia);
  {
    // The inner block ends the wait cursor before the success message is shown.
    Cursor cursor;
    Ocupar(true);
    try {
      // The restore replaces the database this connection has open, so it is closed first. It is
      // not opened again here, whether the restore succeeds or fails.
      if (BaseDatos) BaseDatos->Close();
      qv::db::RestoreDatabase(Conexion(), copia.toStdString(), edTargetDB_->text().toStdString(), true,
                              [this](const std::string& l) { Listar(l); });
      lvStatus_->scrollToBottom();
      CopiarConfiguracion(false, copia.toStdString());
    } catch (const qv::db::EIBError& e) {
      Ocupar(false);
      Avisar(QMessageBox::Critical, QStringLiteral("Backup"),
             QString::fromUtf8("Excepción haciendo restauración: ") + QString::fromUtf8(e.what()));
      return;
    } catch (...) {
      // Other exceptions go on to the caller, but the busy state is taken off first; otherwise
      // done would keep refusing to close the dialog.
      Ocupar(false);
      throw;
    }
    Ocupar(false);
  }
  Avisar(QMessageBox::Information, QStringLiteral("Restore"), QStringLiteral("Restauración acabada con éxito!"));
  // Set last, once the message has been dismissed, so true means that the restore has run to its
  // end.
  Restaurado = true;
}

}  // namespace qv::gui
