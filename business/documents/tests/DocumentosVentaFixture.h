// What the sales-document tests share: a fresh copy of the demo ERP database
// (series 1 to 3, customers 1 to 5, warehouses 001 and 002, the demo
// articles), a query and a statement on its transaction, the "Error"
// reports recorded, and builders of documents and lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/customers/Cliente.h"
#include "business/documents/PedidoCliente.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {

class DocumentosVentaTest : public ::testing::Test {
 protected:
  DocumentosVentaTest()
      : db_(true), q_(db_.NewQuery()), sql_(db_.NewSQL()), informes_(std::make_shared<qv::RecordingErrorSink>()),
        sink_(informes_) {}

  // A document of the kind for the customer in warehouse 001 of the series.
  template <typename Doc>
  std::unique_ptr<Doc> Nuevo(int32_t serie = 1, int32_t cliente = 2) {
    auto d = std::make_unique<Doc>();
    d->Serie->SetSerie(serie);
    d->Cliente->SetCliente(cliente);
    d->Cliente->Consulta(q_.get());
    d->Almacen->Codigo = "001";
    return d;
  }

  // A line of the article (loaded) appended to the document.
  TLineaAlmacen* Linea(TSalidaAlmacen& d, const std::string& articulo, double cantidad, double precio,
                       double dto = 0) {
    auto* l = new TLineaAlmacen();
    l->SalidaAlmacen = &d;
    l->DocumentoVenta = &d;
    l->Articulo->SetCodigo(articulo);
    l->Articulo->Consulta(q_.get());
    l->CONCEPTO = l->Articulo->Nombre;
    l->CANTIDAD = cantidad;
    l->PRECIO = precio;
    l->DTO = dto;
    d.Lineas.Add(l);
    return l;
  }

  // A connection of its own to the test's database (another thread's).
  std::unique_ptr<qv::db::TIBDatabase> OtraConexion() {
    auto db = std::make_unique<qv::db::TIBDatabase>();
    db->SetDatabaseName(db_.Path());
    db->SetUser(qv::testing::TestUser());
    db->SetPassword(qv::testing::TestPassword());
    db->Open();
    return db;
  }

  // One value of a stored row, read by a plain select.
  qv::Variant Valor(const std::string& select) {
    qv::db::TIBQuery q(&db_.Db(), &db_.Tr());
    q.SQL().Add(select);
    q.Open();
    qv::Variant v = q.IsEmpty() ? qv::Variant() : q.Fields(0).AsVariant();
    q.Close();
    return v;
  }
  int Entero(const std::string& select) {
    const qv::Variant v = Valor(select);
    return v.IsEmptyOrNull() ? 0 : v.ToInt();
  }

  qv::testing::ErpTestDb db_;
  std::unique_ptr<qv::db::TIBQuery> q_;
  std::unique_ptr<qv::db::TIBSQL> sql_;
  std::shared_ptr<qv::RecordingErrorSink> informes_;
  qv::ScopedErrorSink sink_;
};

}  // namespace qv::business::testing
