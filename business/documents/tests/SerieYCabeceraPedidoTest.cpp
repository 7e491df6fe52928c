// What a document's store and load steps leave in its series (the whole row,
// its counters as stored when the step ran) and what an order's store writes
// into its header row (its own columns with the insert, in one write).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/lines/SerieColumnas.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

// Every field of a series as one text, in a fixed order.
std::string Foto(const TSerie& s) {
  std::string f = "SERIE_=" + std::to_string(s.SERIE_);
  auto texto = [&](const char* n, const std::string& v) { f += std::string("|") + n + "=" + v; };
  auto entero = [&](const char* n, int32_t v) { texto(n, std::to_string(v)); };
  auto marca = [&](const char* n, bool v) { texto(n, v ? "S" : "N"); };
  for (const auto& [n, c] : std::vector<std::pair<const char*, std::string TSerie::*>>{
           {"PREFIJO", &TSerie::PREFIJO}, {"SUFIJO", &TSerie::SUFIJO}, {"DESCRIPCION", &TSerie::DESCRIPCION},
           {"NIF", &TSerie::NIF}, {"NOMBRE_FISCAL", &TSerie::NOMBRE_FISCAL},
           {"NOMBRE_COMERCIAL", &TSerie::NOMBRE_COMERCIAL}, {"DIRECCION", &TSerie::DIRECCION},
           {"POBLACION", &TSerie::POBLACION}, {"PROVINCIA", &TSerie::PROVINCIA}, {"CPOSTAL", &TSerie::CPOSTAL},
           {"EMAIL", &TSerie::EMAIL}, {"WWW", &TSerie::WWW}, {"TELEFONO1", &TSerie::TELEFONO1},
           {"TELEFONO2", &TSerie::TELEFONO2}, {"FAX", &TSerie::FAX}, {"CTACON_VENTAS", &TSerie::CTACON_VENTAS},
           {"CTACON_IVA_REP", &TSerie::CTACON_IVA_REP}, {"CTACON_RETENCIONES", &TSerie::CTACON_RETENCIONES},
           {"REG_MERCANTIL", &TSerie::REG_MERCANTIL}, {"EAN13", &TSerie::EAN13},
           {"IDDISPOSITIVO", &TSerie::IDDISPOSITIVO}, {"TEXTORGPD", &TSerie::TEXTORGPD}}) {
    texto(n, s.*c);
  }
  for (const auto& [n, c] : CuentasCompraSerie()) texto(n, s.*c);
  for (const auto& [n, c] : FormatosSerie()) texto(n, s.*c);
  for (const auto& [n, c] : ContadoresSerie()) entero(n, s.*c);
  entero("SIGUIENTETICKET", s.SIGUIENTETICKET);
  entero("SIGUIENTEFACTURA", s.SIGUIENTEFACTURA);
  entero("SIGMOVIMIENTOCAJA", s.SIGMOVIMIENTOCAJA);
  entero("INIOFERTACLI", s.INIOFERTACLI);
  entero("INIOFERTACOM", s.INIOFERTACOM);
  marca("RECTIFICATIVA", s.RECTIFICATIVA);
  marca("RETENCIONES", s.RETENCIONES);
  marca("TASAS", s.TASAS);
  marca("IMPESPECIALES", s.IMPESPECIALES);
  marca("FIELDORA", s.FIELDORA);
  marca("RetSobreTotal", s.RetSobreTotal);
  texto("CRITERIOCAJA", std::string(1, s.CRITERIOCAJA));
  entero("Provincia", s.Provincia->Codigo);
  texto("Provincia.Nombre", s.Provincia->Nombre);
  entero("Provincia.Pais", s.Provincia->Pais->Codigo);
  entero("Pais", s.Pais->Codigo);
  texto("Pais.Nombre", s.Pais->Nombre);
  texto("Pais.Iso", s.Pais->Iso3166_2 + "/" + s.Pais->Iso3166_3);
  return f;
}

class SerieYCabeceraPedidoTest : public DocumentosVentaTest {
 protected:
  // Series 1 and 2 with a value of their own in every column (the counters
  // apart, which the numbering moves).
  void SetUp() override {
    for (int serie : {1, 2}) {
      const std::string v = "s" + std::to_string(serie) + "_";
      std::string sets = "PAIS_ = 250, PROVINCIA_ = 28, CRITERIOCAJA = 'C', TASAS = 'S', RETSOBRETOTAL = 'S', "
                         "RECTIFICATIVA = 'S', RETENCIONES = 'S', IMPESPECIALES = 'S', FIELDORA = 'S', EAN13 = '" +
                         v + "ean'";
      int i = 0;
      for (const char* c : {"PREFIJO", "SUFIJO", "DESCRIPCION", "NIF", "NOMBRE_FISCAL", "NOMBRE_COMERCIAL",
                            "DIRECCION", "POBLACION", "PROVINCIA", "CPOSTAL", "EMAIL", "WWW", "TELEFONO1",
                            "TELEFONO2", "FAX", "CTACON_VENTAS", "CTACON_IVA_REP", "CTACON_RETENCIONES",
                            "REG_MERCANTIL", "IDDISPOSITIVO", "TEXTORGPD"}) {
        sets += std::string(", ") + c + " = '" + v + std::to_string(i++) + "'";
      }
      std::vector<const char*> mas;
      for (const auto& [c, campo] : CuentasCompraSerie()) mas.push_back(c);
      for (const auto& [c, campo] : FormatosSerie()) mas.push_back(c);
      for (const char* c : mas) sets += std::string(", ") + c + " = '" + v + std::to_string(i++) + "'";
      int n = 10 * serie;
      for (const char* c : {"SIGUIENTETICKET", "SIGUIENTEFACTURA", "SIGMOVIMIENTOCAJA", "INIOFERTACLI", "INIOFERTACOM"})
        sets += std::string(", ") + c + " = " + std::to_string(n++);
      for (const auto& [c, campo] : ContadoresSerie()) {
        const std::string col = c;
        if (col != "SIGPEDIDOVENTA" && col != "SIGALBARANVENTA" && col != "INIALBARANVENTA")
          sets += ", " + col + " = " + std::to_string(n++);
      }
      db_.Exec("UPDATE SERIE SET " + sets + " WHERE SERIE_ = " + std::to_string(serie));
    }
  }

  // The series as its own whole load reads it now.
  std::string Entera(int32_t serie) {
    TSerie s;
    s.SetSerie(serie);
    EXPECT_EQ(s.Consulta(q_.get()), 1);
    return Foto(s);
  }

  // Runs f, counting the whole reads of the series it sends.
  template <typename F>
  int LecturasEnteras(F&& f) {
    int n = 0;
    qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
      if (texto.rfind("SELECT * FROM SERIE", 0) == 0) ++n;
    });
    f();
    qv::db::SetStatementObserver(nullptr);
    return n;
  }
};

// A store step that finds its series loaded by the same code reads only the
// counters again, and numbers from what another writer left stored since;
// the series it leaves is field by field what a whole load gives. One not
// loaded, or loaded under another code, is loaded whole.
TEST_F(SerieYCabeceraPedidoTest, AStoredOrdersSeriesIsItsWholeRowWithTheCountersAsStored) {
  struct Caso {
    const char* nombre;
    int32_t cargada;  // the code loaded before the code is set to 1; 0 none
    bool otraFila;    // series 2's row read into it after the load
    int lecturasEnteras;
  };
  for (const Caso& c : std::vector<Caso>{{"not loaded", 0, false, 1},
                                         {"loaded", 1, false, 0},
                                         {"loaded as another", 2, false, 1},
                                         {"loaded, then another row read", 1, true, 1}}) {
    SCOPED_TRACE(c.nombre);
    db_.Exec("DELETE FROM SALIDAALMACEN");
    auto p = Nuevo<TPedidoCliente>();
    if (c.cargada != 0) {
      p->Serie->SetSerie(c.cargada);
      ASSERT_EQ(p->Serie->Consulta(q_.get()), 1);
      if (c.otraFila) {
        qv::db::TIBQuery otra(&db_.Db(), &db_.Tr());
        otra.SQL().Add("SELECT * FROM SERIE WHERE SERIE_ = 2");
        otra.Open();
        p->Serie->LeerCampos(&otra);
        otra.Close();
      }
      p->Serie->SetSerie(1);
    }
    // Another writer moves the counter past the loaded value.
    db_.Exec("UPDATE SERIE SET SIGPEDIDOVENTA = 40 WHERE SERIE_ = 1");
    EXPECT_EQ(LecturasEnteras([&] { ASSERT_EQ(p->Save(sql_.get()), 1); }), c.lecturasEnteras);
    EXPECT_EQ(p->Numero, 40);
    EXPECT_EQ(Entero("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 1"), 41);
    EXPECT_EQ(Foto(*p->Serie), Entera(1));
  }
}

// A load takes the series whole into a document that does not hold it, and
// its counters alone into one that holds it already; either way the series
// is field by field its whole load.
TEST_F(SerieYCabeceraPedidoTest, ALoadedOrdersSeriesIsItsWholeRow) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "CAM001", 2, 10);
  ASSERT_EQ(p->Save(sql_.get()), 1);
  db_.Exec("UPDATE SERIE SET SIGALBARANVENTA = 33, SIGPEDIDOVENTA = 44 WHERE SERIE_ = 1");

  TPedidoCliente leido;
  leido.Serie->SetSerie(1);
  leido.Numero = p->Numero;
  EXPECT_EQ(LecturasEnteras([&] { ASSERT_EQ(leido.Consulta(q_.get()), 1); }), 1);
  EXPECT_EQ(Foto(*leido.Serie), Entera(1));

  db_.Exec("UPDATE SERIE SET SIGALBARANVENTA = 34 WHERE SERIE_ = 1");
  EXPECT_EQ(LecturasEnteras([&] { ASSERT_EQ(leido.Consulta(q_.get()), 1); }), 0);
  EXPECT_EQ(leido.Serie->SIGALBARANVENTA, 34);
  EXPECT_EQ(Foto(*leido.Serie), Entera(1));
  EXPECT_EQ(informes_->Count(), 0u);
}

// A series copied with its load is field by field its whole load, the three
// fields a plain copy leaves included; one that holds no load by its code
// copies nothing.
TEST_F(SerieYCabeceraPedidoTest, ACopyOfALoadedSeriesIsItsWholeLoad) {
  TSerie cargada;
  cargada.SetSerie(1);
  ASSERT_EQ(cargada.Consulta(q_.get()), 1);
  TSerie copia;
  copia.SIGMOVIMIENTOCAJA = 999;
  copia.FmtUdsClienteArticulo = "otro";
  ASSERT_TRUE(copia.CopiarCarga(cargada));
  EXPECT_EQ(Foto(copia), Entera(1));
  EXPECT_EQ(copia.FmtUdsClienteArticulo, cargada.FmtUdsClienteArticulo);
  EXPECT_EQ(copia.PrinterFmtUdsClienteArticulo, cargada.PrinterFmtUdsClienteArticulo);
  // Its counters alone are read again.
  db_.Exec("UPDATE SERIE SET SIGALBARANVENTA = 77 WHERE SERIE_ = 1");
  EXPECT_EQ(LecturasEnteras([&] { ASSERT_EQ(copia.ConsultaContadores(q_.get()), 1); }), 0);
  EXPECT_EQ(copia.SIGALBARANVENTA, 77);
  EXPECT_EQ(Foto(copia), Entera(1));

  TSerie sinCarga;
  sinCarga.SetSerie(1);
  TSerie otra;
  otra.SetSerie(2);
  EXPECT_FALSE(otra.CopiarCarga(sinCarga));
  EXPECT_EQ(otra.SERIE_, 2);
  cargada.SetSerie(2);  // holds series 1's row under code 2: no load of 2
  EXPECT_FALSE(otra.CopiarCarga(cargada));
}

// The note served from a loaded order takes the order's series with its
// counters afresh (numbered past what another writer stored since) without
// reading the row whole again; an order whose series holds another row has
// the note's series loaded whole.
TEST_F(SerieYCabeceraPedidoTest, AServedNotesSeriesIsTheOrdersWithTheCountersAsStored) {
  for (const bool otraFila : {false, true}) {
    SCOPED_TRACE(otraFila ? "another row read into the order's series" : "the order's series as loaded");
    db_.Exec("DELETE FROM REFERENCIASSALIDA");
    db_.Exec("DELETE FROM LINEASALIDA");
    db_.Exec("DELETE FROM SALIDAALMACEN");
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "CAM001", 2, 10);
    p->CalcularTotales(q_.get());
    ASSERT_EQ(p->Save(sql_.get()), 1);
    TPedidoCliente leido;
    leido.Serie->SetSerie(1);
    leido.Numero = p->Numero;
    ASSERT_EQ(leido.Consulta(q_.get()), 1);
    if (otraFila) {
      qv::db::TIBQuery otra(&db_.Db(), &db_.Tr());
      otra.SQL().Add("SELECT * FROM SERIE WHERE SERIE_ = 1");
      otra.Open();
      leido.Serie->LeerCampos(&otra);
      otra.Close();
    }
    db_.Exec("UPDATE SERIE SET SIGALBARANVENTA = 50 WHERE SERIE_ = 1");
    EXPECT_EQ(LecturasEnteras([&] { leido.GenerarAlbaran(q_.get(), sql_.get()); }), otraFila ? 1 : 0);
    EXPECT_EQ(Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1"), 50);
    EXPECT_EQ(Entero("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"), 51);
    EXPECT_EQ(informes_->Count(), 0u);
  }
}

// A document marked as holding its customer keeps it through the header
// load (no customer statement sent); one whose customer is another, or not
// marked, loads the one the row names; the mark lasts one load.
TEST_F(SerieYCabeceraPedidoTest, AHeaderLoadKeepsOnlyTheMarkedCustomerItNames) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "CAM001", 1, 10);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  struct Caso {
    const char* nombre;
    int32_t tenido;  // the customer the object holds before the load
    bool marcado;
    int lecturas;
  };
  for (const Caso& c : std::vector<Caso>{{"marked, the one named", 2, true, 0},
                                         {"marked, another", 3, true, 1},
                                         {"not marked", 2, false, 1}}) {
    SCOPED_TRACE(c.nombre);
    TPedidoCliente leido;
    leido.Serie->SetSerie(1);
    leido.Numero = p->Numero;
    leido.Cliente->SetCliente(c.tenido);
    ASSERT_EQ(leido.Cliente->Consulta(q_.get()), 1);
    leido.ClienteCargado = c.marcado;
    int lecturas = 0;
    qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
      if (texto.rfind("SELECT C.*", 0) == 0 && texto.find("FROM CLIENTE C") != std::string::npos) ++lecturas;
    });
    ASSERT_EQ(leido.Consulta(q_.get()), 1);
    qv::db::SetStatementObserver(nullptr);
    EXPECT_EQ(lecturas, c.lecturas);
    EXPECT_FALSE(leido.ClienteCargado);
    EXPECT_EQ(leido.Cliente->CLIENTE_, 2);
    EXPECT_EQ(leido.Cliente->EMAIL, "compras@sierranorte.example");
    EXPECT_EQ(leido.Cliente->NOMBRE, "Deportes Sierra Norte S.L.");
  }
}

// An order's own columns (its served and bought states from its lines, the
// expected and the actual delivery dates, the prospect) are stored with its
// header insert: the row is written once, and holds what the order's own
// update used to leave in it.
TEST_F(SerieYCabeceraPedidoTest, AnOrdersOwnColumnsGoInWithItsHeaderInsert) {
  db_.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF) VALUES (7, 'Nueva Tienda', 'B1234567')");
  const qv::TDateTime prevista = qv::EncodeDate(2026, 6, 3) + 0.25;
  const qv::TDateTime real = qv::EncodeDate(2026, 6, 9) + 0.5;
  struct Caso {
    const char* nombre;
    std::vector<std::pair<int32_t, int32_t>> lineas;  // each line's SERVIDO and COMPRADO
    int32_t posible;
    qv::TDateTime prevista;
    int32_t servido, comprado;
    bool conFechaReal;
  };
  for (const Caso& c : std::vector<Caso>{
           {"no lines", {}, 0, 0.75, 0, 2, false},
           {"nothing served", {{0, 0}, {0, 1}}, 7, prevista, 0, 1, false},
           {"partly served", {{1, 2}, {0, 2}}, 0, prevista, 2, 2, true},
           {"served", {{1, 0}, {1, 0}}, 7, prevista, 1, 0, true},
       }) {
    SCOPED_TRACE(c.nombre);
    db_.Exec("DELETE FROM LINEASALIDA");
    db_.Exec("DELETE FROM SALIDAALMACEN");
    auto p = Nuevo<TPedidoCliente>();
    p->Cliente->SetCliente(c.posible != 0 ? 0 : 2);
    p->PosibleCliente->Codigo = c.posible;
    p->FECHAPREVENTREGA = c.prevista;
    p->FECHAREALENTREGA = real;
    for (const auto& [servido, comprado] : c.lineas) {
      TLineaAlmacen* l = Linea(*p, "CAM001", 1, 10);
      l->SERVIDO = servido;
      l->COMPRADO = comprado;
    }
    int escrituras = 0;
    int actualizaciones = 0;
    qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
      if (texto.find("SALIDAALMACEN") != std::string::npos && texto.rfind("SELECT", 0) != 0) ++escrituras;
      if (texto.rfind("UPDATE SALIDAALMACEN", 0) == 0) ++actualizaciones;
    });
    const int32_t filas = p->Save(sql_.get());
    qv::db::SetStatementObserver(nullptr);
    ASSERT_EQ(filas, 1);
    EXPECT_EQ(escrituras, 1);
    EXPECT_EQ(actualizaciones, 0);
    EXPECT_EQ(informes_->Count(), 0u);
    EXPECT_EQ(p->SERVIDO, c.servido);
    EXPECT_EQ(p->COMPRADO, c.comprado);
    const std::string w = " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                          std::to_string(p->Numero);
    EXPECT_EQ(Entero("SELECT SERVIDO" + w), c.servido);
    EXPECT_EQ(Entero("SELECT COMPRADO" + w), c.comprado);
    EXPECT_EQ(Entero("SELECT POSIBLECLIENTE_" + w), c.posible);
    EXPECT_EQ(Valor("SELECT FINALIZADO" + w).ToString(), "N");
    const qv::Variant fp = Valor("SELECT FECHAPREVENTREGA" + w);
    if (static_cast<int64_t>(c.prevista) == 0) {
      EXPECT_TRUE(fp.IsNull());
    } else {
      EXPECT_DOUBLE_EQ(fp.ToDateTime(), c.prevista);
    }
    const qv::Variant fr = Valor("SELECT FECHAREALENTREGA" + w);
    if (c.conFechaReal) {
      EXPECT_DOUBLE_EQ(fr.ToDateTime(), real);
    } else {
      EXPECT_TRUE(fr.IsNull());
    }
    // A load reads back what the insert stored.
    TPedidoCliente leido;
    leido.Serie->SetSerie(1);
    leido.Numero = p->Numero;
    ASSERT_EQ(leido.Consulta(q_.get()), 1);
    EXPECT_EQ(leido.PosibleCliente->Codigo, c.posible);
    EXPECT_EQ(leido.COMPRADO, c.comprado);
  }
}

}  // namespace
}  // namespace qv::business::testing
