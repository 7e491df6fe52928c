// The per-call session of a pushed order (RecibirPedido): its own
// connections to the ERP's system and company databases, its own
// transactions, queries and statements, and its own HTTP client, so that
// nothing of one call is shared with another call or with the timers.
#pragma once

#include <memory>
#include <string>

#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::service {

class TQuiventaSessionData {
 public:
  // Opens the system database (named as the data module names it); a
  // database error is logged and leaves it closed.
  explicit TQuiventaSessionData(qv::core::TPrestaShopServerData& dm);
  ~TQuiventaSessionData();
  TQuiventaSessionData(const TQuiventaSessionData&) = delete;
  TQuiventaSessionData& operator=(const TQuiventaSessionData&) = delete;

  // Opens the company database: "server:path", or the path alone for the
  // server "0.0.0.0" or the embedded engine. A database error is logged
  // ("Error abriendo BD: ") and leaves it closed.
  void AbrirBDEmpresa(const std::string& servidor, const std::string& ruta);

  qv::http::HttpClient IdHTTP1;
  qv::db::TIBDatabase AlmacenDB;
  qv::db::TIBTransaction IBTransaction;
  qv::db::TIBQuery IBQuery;
  qv::db::TIBTransaction IBTransactionAux;
  qv::db::TIBQuery IBQueryAux;
  qv::db::TIBSQL IBSQL;
  qv::db::TIBDatabase BDSISTEMA;
  qv::db::TIBTransaction TranSIS;

 private:
  void Credenciales(qv::db::TIBDatabase& db) const;
  qv::core::TPrestaShopServerData& dm_;
};

}  // namespace qv::service
