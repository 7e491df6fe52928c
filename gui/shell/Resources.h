// The image lists shared by the panel's dialogs (the base form's buttons
// and export menu, the backup dialog): the 22- and 32-pixel action
// pictures, their greyed copies for disabled commands (made when the
// module is built, with the panel's grey tone) and the 16-pixel pictures.
// The forms find a picture by its index in the list.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <memory>

#include "core/PictureHelpers.h"

namespace qv::gui {

// Indexes of the action pictures the forms use.
inline constexpr int kImgCerrar = 0;
inline constexpr int kImgRealizarCopia = 24;
inline constexpr int kImgRestaurarCopia = 25;
inline constexpr int kImgSalir = 26;
inline constexpr int kImgExportar = 87;
inline constexpr int kImgBuscar = 97;
inline constexpr int kImgAceptar = 138;
inline constexpr int kNumImagenesAcciones = 139;
// Indexes of the 16-pixel pictures.
inline constexpr int kImg16BaseDatos = 0;
inline constexpr int kImg16Copia = 1;

class TFResources {
 public:
  TFResources();
  // The panel's one module, made on first use (the GUI thread only).
  static TFResources& Get();

  const qv::core::TImageList& imlBaseActions22px() const { return *imlBaseActions22px_; }
  const qv::core::TImageList& imlBaseActions22px_disabled() const { return *imlBaseActions22px_disabled_; }
  const qv::core::TImageList& imlBaseActions32px() const { return *imlBaseActions32px_; }
  const qv::core::TImageList& imlBaseActions32px_disabled() const { return *imlBaseActions32px_disabled_; }
  const qv::core::TImageList& iml16px() const { return *iml16px_; }

  // An action picture with its greyed copy for the disabled state.
  QIcon Icono22(int index) const;
  QIcon Icono32(int index) const;
  QPixmap Imagen16(int index) const;

  static QPixmap APixmap(const qv::Bitmap& b);
  static qv::Bitmap ABitmap(const QImage& image);

 private:
  std::unique_ptr<qv::core::TImageList> imlBaseActions22px_, imlBaseActions22px_disabled_;
  std::unique_ptr<qv::core::TImageList> imlBaseActions32px_, imlBaseActions32px_disabled_;
  std::unique_ptr<qv::core::TImageList> iml16px_;
};

}  // namespace qv::gui
