// The fixture of the timed-update and image-upload tests (and of their
// benchmark): the stand-in company database with the link tables, the shop
// stand-in with its demo shop on loopback, Quiventa.ini pointing at both,
// and the service's data module started on them.
//
// Links: GOR001 is shop product 4 (no combinations), CAM001 is product 1 and
// its variants 1 and 2 are combinations 1 and 2; VAT 1 is tax group 1 and
// the ERP brands are the shop's manufacturers 1 to 3. Every link starts
// synchronised ('S'). "Pedido minimo" lies above the demo orders.
#pragma once

#include <memory>
#include <string>

#include "service/ServiceStartup.h"
#include "service/tests/ServiceTestSupport.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {

inline constexpr const char* kUpdatesKey = "QVUPDATES0123456789QVUPDATES0123";

class UpdatesEnv : public ServiceEnv {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the shop stand-in with its demo shop and the key (in place of a
  // shop started before); the settings are not changed.
  void StartShop(const std::string& key);
  // Quiventa.ini for the shop of this test, then the given values.
  void Settings(const std::vector<std::tuple<std::string, std::string, std::string>>& values = {});
  // Starts the data module on the current settings (again after a change
  // of settings that the module reads at start).
  void StartModule();

  std::string Sinc(const std::string& articulo);                       // PS_ARTICULO.PS_SINC
  std::string SincCombinacion(long long idCombinacion);                // PS_COMBINACION.PS_SINC
  // A field of a shop element, read through the shop's webservice.
  std::string ShopField(const std::string& resource, long long id, const std::string& field);
  // The quantity of the shop's stock row of a product (combination 0) or
  // combination, read through the webservice.
  std::string ShopStock(long long product, long long combination);

  // Counts of lines in the main log holding the text.
  int LogCount(const std::string& text) const;

  std::string PicturesDir() const { return dir_ + "/pictures"; }
  // The article's own picture folder, made when missing.
  std::string Carpeta(const std::string& articulo);
  // Image uploads the shop was asked for since its counters were reset.
  int Posts() const;
  // The images the shop holds for the product.
  int ImagenesEnTienda(long long producto);

  ModuloServicio modulo_;
  std::unique_ptr<qv::shop::ShopServer> shop_;
};

// A JPEG or PNG picture file of a few pixels.
void WriteJpeg(const std::string& path);
void WritePng(const std::string& path);

}  // namespace qv::service::testing
