// Two delivery notes of one customer under one rebate, served at once from
// two threads, each on its own connection with the service's no-wait
// transactions: the second waits for the rebate row the first holds, both
// are stored, and the rebate counts the goods of both.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "business/documents/AlbaranVenta.h"
#include "business/documents/tests/DocumentosVentaFixture.h"

namespace qv::business::testing {
namespace {

class RapelConcurrenteTest : public DocumentosVentaTest {};

// A flag one thread raises and another waits for.
class Senal {
 public:
  void Dar() {
    std::lock_guard<std::mutex> l(m_);
    dada_ = true;
    cv_.notify_all();
  }
  bool Esperar() {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(60), [&] { return dada_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool dada_ = false;
};

TEST_F(RapelConcurrenteTest, TwoNotesOfACustomerUnderOneRebateAreBothServed) {
  // One rebate over the family of both articles: 1 a unit.
  db_.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, FAMILIA_, TIPO_RAPEL) "
           "VALUES (7, 'Accesorios', 2, '2020-01-01', '2099-12-31', 'ACC', 1)");
  db_.Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (7, 1, 0, 0, 1)");
  db_.Tr().Commit();

  Senal primeraEnRapel, segundaEnRapel;
  std::string errores[2];
  auto servir = [&](int quien, int32_t serie, const std::string& articulo, double cantidad) {
    qv::ScopedErrorSink silencio(std::make_shared<qv::RecordingErrorSink>());
    const auto db = OtraConexion();
    qv::db::TIBTransaction tr(db.get());
    tr.SetParams({"read_committed", "rec_version", "nowait"});
    qv::db::TIBQuery q(db.get(), &tr);
    qv::db::TIBSQL sql(db.get(), &tr);
    tr.StartTransaction();
    try {
      TAlbaranVenta a;
      a.Serie->SetSerie(serie);
      a.Cliente->SetCliente(2);
      a.Cliente->Consulta(&q);
      a.Almacen->Codigo = "001";
      auto* l = new TLineaAlmacen();
      l->SalidaAlmacen = &a;
      l->DocumentoVenta = &a;
      l->Articulo->SetCodigo(articulo);
      l->Articulo->Consulta(&q);
      l->CONCEPTO = l->Articulo->Nombre;
      l->CANTIDAD = cantidad;
      l->PRECIO = 10;
      a.Lineas.Add(l);
      a.Guardar(&sql);
      // Fired right before the note computes its rebates.
      a.OnCambio = [&](void*) {
        if (quien == 1) segundaEnRapel.Dar();
      };
      if (a.ActualizarStock(&sql) != 1) throw qv::Exception("stock not moved");
      if (quien == 0) {
        // The first holds the rebate row until the second has reached it.
        primeraEnRapel.Dar();
        segundaEnRapel.Esperar();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      }
      tr.Commit();
    } catch (const qv::Exception& e) {
      errores[quien] = e.what();
      tr.Rollback();
      if (quien == 0) primeraEnRapel.Dar();
    }
    db->Close();
  };
  std::thread primera(servir, 0, 1, "GOR001", 2);
  std::thread segunda([&] {
    primeraEnRapel.Esperar();
    servir(1, 2, "MOC001", 3);
  });
  primera.join();
  segunda.join();
  EXPECT_EQ(errores[0], "");
  EXPECT_EQ(errores[1], "");
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND CLIENTE_ = 2 AND STOCK = 'S'"), 2);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD_VENDIDA FROM RAPEL WHERE RAPEL_ = 7").ToDouble(), 5);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = 7").ToDouble(), 5);
}

}  // namespace
}  // namespace qv::business::testing
