// Documents of one series stored at once from several threads, each with its
// own connection to the same database: no number is stored twice, every
// failed store is a clear numbering error that its rollback undoes whole,
// and the series' counter ends past the highest number.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/customers/Cliente.h"
#include "business/documents/ContadorSerie.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/tests/DocumentosVentaFixture.h"

namespace qv::business::testing {
namespace {

class NumeracionConcurrenteTest : public DocumentosVentaTest {};

TEST_F(NumeracionConcurrenteTest, OrdersStoredAtOnceNeverShareANumber) {
  db_.Tr().Commit();
  constexpr int kHilos = 4;
  constexpr int kPorHilo = 6;
  constexpr int kIntentos = 40;
  std::atomic<int> guardados{0}, ocupados{0}, otros{0};
  std::mutex m;
  std::string motivos;  // what the other failures said, for the report
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h) {
    hilos.emplace_back([&, h] {
      const auto informes = std::make_shared<qv::RecordingErrorSink>();
      qv::ScopedErrorSink silencio(informes);
      const auto db = OtraConexion();
      qv::db::TIBTransaction tr(db.get());
      tr.SetParams({"read_committed", "rec_version", "wait", "lock_timeout=5"});
      qv::db::TIBQuery q(db.get(), &tr);
      qv::db::TIBSQL sql(db.get(), &tr);
      int hechos = 0;
      for (int i = 0; i < kIntentos && hechos < kPorHilo; ++i) {
        tr.StartTransaction();
        try {
          TPedidoCliente p;
          p.Serie->SetSerie(2);
          p.Cliente->SetCliente(2 + h % 3);
          p.Cliente->Consulta(&q);
          p.Almacen->Codigo = "001";
          p.REFERENCIA = "hilo " + std::to_string(h);
          informes->Clear();
          if (p.Save(&sql) != 1) {
            // What the refused store reported, for the failure's message.
            std::string dicho = "not stored";
            for (const auto& e : informes->Entries()) dicho += ": " + e.caption + " - " + e.text;
            throw qv::Exception(dicho);
          }
          tr.Commit();
          ++hechos;
          ++guardados;
        } catch (const ENumeroOcupado&) {
          tr.Rollback();
          ++ocupados;
        } catch (const qv::Exception& e) {
          tr.Rollback();
          ++otros;
          std::lock_guard<std::mutex> l(m);
          motivos += std::string(e.what()) + "\n";
        }
      }
      db->Close();
    });
  }
  for (std::thread& t : hilos) t.join();
  RecordProperty("numeracion_ocupada", ocupados.load());
  EXPECT_EQ(otros.load(), 0) << motivos;
  EXPECT_EQ(guardados.load(), kHilos * kPorHilo);
  // Every stored order has a number of its own, and nothing of a failed
  // attempt stayed behind.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2"), guardados.load());
  EXPECT_EQ(Entero("SELECT COUNT(DISTINCT NUMEROSALIDA_) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2"),
            guardados.load());
  EXPECT_EQ(Entero("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 2"),
            Entero("SELECT MAX(NUMEROSALIDA_) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2") + 1);
}

}  // namespace
}  // namespace qv::business::testing
