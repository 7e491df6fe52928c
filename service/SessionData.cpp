#include "service/SessionData.h"

#include "business/framework/ConfigAlmacen.h"
#include "core/ErpConnections.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;

namespace {
const std::vector<std::string> kParams = {"read_committed", "rec_version", "nowait"};
}

TQuiventaSessionData::TQuiventaSessionData(qv::core::TPrestaShopServerData& dm)
    : IdHTTP1(qv::core::CrearClientePreautenticado()),
      IBTransaction(&AlmacenDB),
      IBQuery(&AlmacenDB, &IBTransaction),
      IBTransactionAux(&AlmacenDB),
      IBQueryAux(&AlmacenDB, &IBTransactionAux),
      TranSIS(&BDSISTEMA),
      dm_(dm) {
  for (auto* tr : {&IBTransaction, &IBTransactionAux, &TranSIS}) tr->SetParams(kParams);
  AlmacenDB.SetDefaultTransaction(&IBTransaction);
  BDSISTEMA.SetDefaultTransaction(&TranSIS);
  IBSQL.SetDatabase(&AlmacenDB);
  IBSQL.SetTransaction(&IBTransaction);
  IdHTTP1.SetTlsMethod(dm.MetodoSSL());
  try {
    const std::string ruta = dm.ConfigAlmacen() ? dm.ConfigAlmacen()->GetRutaBD() : std::string();
    BDSISTEMA.SetDatabaseName(dm.Conexiones().NombreBDSistema(ruta));
    Credenciales(BDSISTEMA);
    BDSISTEMA.Open();
  } catch (const qv::db::EIBError& e) {
    if (e.ErrorCode() == qv::core::kIscIoError) {
      EscribirLog(kLogError, true, "Sistema", "-",
                  "No existe la base de datos de sistema\n\n\tEjecute Ordalis ERP para recrearla.");
    } else {
      EscribirLog(kLogError, true, "Sistema", "-",
                  std::string("No se puede abrir la base de datos de sistema: ") + e.what());
    }
  }
}

TQuiventaSessionData::~TQuiventaSessionData() {
  try {
    AlmacenDB.Close();
    BDSISTEMA.Close();
  } catch (...) {
  }
}

void TQuiventaSessionData::Credenciales(qv::db::TIBDatabase& db) const {
  auto ini = dm_.Ini();
  db.SetUser(ini ? ini->ReadString("Base de datos", "Usuario", "SYSDBA") : "SYSDBA");
  db.SetPassword(ini ? ini->ReadString("Base de datos", "Clave", "quillbrok") : "quillbrok");
}

void TQuiventaSessionData::AbrirBDEmpresa(const std::string& servidor, const std::string& ruta) {
  try {
    AlmacenDB.Close();
    auto ini = dm_.Ini();
    const bool embebido = ini && ini->ReadBool("Base de datos", "Embebido", false);
    if (embebido || servidor == "0.0.0.0")
      AlmacenDB.SetDatabaseName(servidor == "0.0.0.0" ? dm_.Conexiones().NombreBDEmpresa(ruta) : ruta);
    else
      AlmacenDB.SetDatabaseName(servidor + ":" + ruta);
    Credenciales(AlmacenDB);
    AlmacenDB.Open();
  } catch (const qv::db::EIBError& e) {
    EscribirLog(kLogError, true, "Sistema", "-", std::string("Error abriendo BD: ") + e.what());
  }
}

}  // namespace qv::service
