#include "transform/CatalogoImport.h"

#include <memory>

#include "core/Lookups.h"
#include "core/ShopWebservice.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ImportSupport.h"
#include "transform/TransformContext.h"

namespace qv::transform {

using qv::business::TFamilia;
using qv::business::TPropiedad;
using qv::business::TValorPropiedad;

namespace {

std::string OpcionConfig(qv::db::TIBQuery& query, const std::string& opcion) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT OPTIONVALUE FROM CONFIG C WHERE C.OPTIONNAME=:OPCION");
  query.ParamByName("OPCION").SetString(opcion);
  query.Open();
  const std::string valor = query.IsEmpty() ? std::string() : query.FieldByName("OPTIONVALUE").AsString();
  query.Close();
  return valor;
}

void Ejecutar(qv::db::TIBQuery& query, const std::string& sql) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(sql);
}

void Confirmar(qv::db::TIBQuery& query) {
  qv::db::TIBTransaction* tr = query.Transaction();
  if (tr && tr->InTransaction()) tr->Commit();
}

// Runs an import; a failure rolls the caller's transaction back and is
// raised again as it came.
template <typename F>
void Protegido(qv::db::TIBQuery& query, F&& importar) {
  try {
    importar();
  } catch (...) {
    DeshacerTransaccion(query);
    throw;
  }
}

}  // namespace

void ImportarCategoriaXML(const qv::XmlNode& category, qv::db::TIBQuery& query,
                          qv::business::TSubFamilia& subfamilia, const qv::core::SettingsHolder& settings) {
  Protegido(query, [&] {
    qv::db::TIBSQL sql(query.Database(), query.Transaction());
    std::string familia = qv::core::ObtenerFamiliaPrestashop(query);
    if (familia.empty()) {
      const std::string ventas = OpcionConfig(query, "CtaVentasArt");
      const std::string compras = OpcionConfig(query, "CtaComprasArt");
      TFamilia nueva;
      nueva.SetCodigo(nueva.NuevoCodigo(&query).ToString());
      nueva.Nombre = "Prestashop";
      nueva.SetCtaConVentas(ventas);
      nueva.SetCtaConCompras(compras);
      nueva.Save(&sql);
      Confirmar(query);
      familia = nueva.Codigo;
    }
    if (!subfamilia.Familia) throw qv::Exception("La subfamilia a importar necesita su objeto de familia.");
    TFamilia* cargada = subfamilia.Familia;
    cargada->SetCodigo(familia);
    cargada->Consulta(&query);

    subfamilia.SetCodigo(subfamilia.NuevoCodigo(&query).ToString());
    subfamilia.SetCtaConCompras(cargada->CtaConCompras);
    subfamilia.SetCtaConVentas(cargada->CtaConVentas);
    subfamilia.SetNombre(
        TextoParaColumna(query, qv::core::LeerValorNodoIdioma(settings, "name", category), 15, "SUBFAMILIA", "NOMBRE"));
    subfamilia.Save(&sql);

    const int32_t id = IdDeElemento(category, "id");
    Ejecutar(query, "INSERT INTO PS_CATEGORIA (ID_CATEGORIA,SUBFAMILIA_) VALUES (:ID_CATEGORIA,:SUBFAMILIA)");
    query.ParamByName("ID_CATEGORIA").SetInteger(id);
    query.ParamByName("SUBFAMILIA").SetString(subfamilia.Codigo);
    query.ExecSQL();
    Confirmar(query);
  });
}

void ImportarPropiedadXML(const qv::XmlNode& group, qv::db::TIBQuery& query, TPropiedad& propiedad,
                          const qv::core::SettingsHolder& settings) {
  Protegido(query, [&] {
    const std::string id = std::to_string(IdDeElemento(group, "id"));
    if (qv::core::PropiedadEnlazada(query, id)) throw qv::Exception("La propiedad " + id + " ya existe en Ordalis ERP.");
    propiedad.SetCodigo(propiedad.NuevoCodigo(&query).ToString());
    propiedad.SetNombre(
        TextoParaColumna(query, qv::core::LeerValorNodoIdioma(settings, "name", group), 15, "PROPIEDAD", "NOMBRE"));
    propiedad.SetDescripcion(TextoParaColumna(query, qv::core::LeerValorNodoIdioma(settings, "public_name", group),
                                              50, "PROPIEDAD", "DESCRIPCION"));
    qv::db::TIBSQL sql(query.Database(), query.Transaction());
    if (propiedad.Save(&sql) < 1) throw qv::Exception("Error al guardar la propiedad " + id + " en Ordalis ERP.");
    Ejecutar(query, "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION,PROPIEDAD_,PS_SINC) VALUES (:ID,:PROPIEDAD,:SINCRONIZADO)");
    query.ParamByName("ID").SetString(id);
    query.ParamByName("PROPIEDAD").SetString(propiedad.Codigo);
    query.ParamByName("SINCRONIZADO").SetString("S");
    query.ExecSQL();
    Confirmar(query);
  });
}

void ImportarValorPropiedadXML(const qv::XmlNode& valorXml, qv::db::TIBQuery& query, TPropiedad& propiedad,
                               const qv::core::SettingsHolder& settings) {
  Protegido(query, [&] {
    const int32_t id = IdDeElemento(valorXml, "id");
    const std::string grupo = std::to_string(IdDeElemento(valorXml, "id_attribute_group"));
    const std::string nombre = qv::core::LeerValorNodoIdioma(settings, "name", valorXml);
    if (!qv::core::PropiedadEnlazada(query, grupo))
      throw qv::Exception("La propiedad " + grupo + " del valor " + nombre + " no está enlazada a Ordalis ERP.");
    propiedad.SetCodigo(qv::core::ObtenerPropiedadDeOpcion(query, grupo));
    propiedad.Consulta(&query);

    // The value text and the description as their columns hold them: the
    // shop allows longer names than the ERP's value text. The value text
    // also fits the link row's column, which must hold it as it is.
    auto valor = std::make_unique<TValorPropiedad>();
    std::string texto = nombre;
    for (char& c : texto)
      if (c == ' ') c = '_';
    constexpr size_t kSinCorte = std::string::npos;
    texto = TextoParaColumna(query, TextoParaColumna(query, texto, kSinCorte, "VALOR_PROP", "VALOR"), kSinCorte,
                             "PS_VALOR_PROP", "VALOR");
    valor->SetValor(texto);
    valor->SetOrden(static_cast<int16_t>(propiedad.Valores.Count() + 1));
    valor->SetDescripcion(TextoParaColumna(query, nombre, kSinCorte, "VALOR_PROP", "DESCRIPCION"));
    valor->Propiedad = &propiedad;
    if (propiedad.BuscarValorPropiedad(*valor) >= 0)
      throw qv::Exception("El código o descripción del valor de propiedad " + nombre + " ya existe en la propiedad " +
                          propiedad.Codigo + " .");
    if (propiedad.BuscarValor(texto) >= 0)
      throw qv::Exception("El valor de propiedad " + nombre +
                          " ya existe en Ordalis ERP. Deberás asociarlo en 'Asociación de Elementos'");
    propiedad.Valores.Insert(static_cast<size_t>(propiedad.Valores.Count()), valor.release());

    qv::db::TIBTransaction* tr = query.Transaction();
    if (!tr->InTransaction()) tr->StartTransaction();
    qv::db::TIBSQL sql(query.Database(), tr);
    if (propiedad.Update(&sql) < 1) return;
    try {
      if (!tr->InTransaction()) tr->StartTransaction();
      const std::string codigo = qv::Trim(qv::core::ObtenerPropiedadDeOpcion(query, grupo));
      Ejecutar(query, "INSERT INTO PS_VALOR_PROP VALUES (:id,:propiedad_,:valor) ");
      query.ParamByName("id").SetInteger(id);
      query.ParamByName("propiedad_").SetString(codigo);
      query.ParamByName("valor").SetString(texto);
      query.ExecSQL();
      tr->Commit();
    } catch (const std::exception& e) {
      throw qv::Exception(std::string("Error añadiendo el valor de propiedad a la tabla de enlace: ") + e.what());
    }
  });
}

}  // namespace qv::transform
