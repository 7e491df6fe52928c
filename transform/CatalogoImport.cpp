#include "transform/CatalogoImport.h"

#include <memory>
#include <optional>
#include <vector>

#include "business/framework/CodigoLibre.h"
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

namespace {

// The id of the element, or nothing when it is damaged (refused later, at
// the step that needs it).
std::optional<int32_t> IdSiValido(const qv::XmlNode& elemento) {
  try {
    return IdDeElemento(elemento, "id");
  } catch (const qv::Exception&) {
    return std::nullopt;
  }
}

// The family named "Prestashop", created (and committed) the first time.
// Nothing keys a family by its name: whoever creates it first holds a row
// of PS_CONFIG until it commits, so that a second import creating it at
// once waits for the first and takes its family.
std::string FamiliaPrestashop(qv::db::TIBQuery& query) {
  std::string familia = qv::core::ObtenerFamiliaPrestashop(query);
  if (!familia.empty()) return familia;
  const std::string ventas = OpcionConfig(query, "CtaVentasArt");
  const std::string compras = OpcionConfig(query, "CtaComprasArt");
  SinOtroEscritor(query, "la familia Prestashop",
                  {{"SELECT OPTION_VALUE FROM PS_CONFIG WHERE OPTION_NAME = 'FAMILIAPRESTASHOP'", {}},
                   {"SELECT FAMILIA_ FROM FAMILIA WHERE NOMBRE = :NOMBRE",
                    [](qv::db::TIBQuery& q) { q.ParamByName("NOMBRE").SetString("Prestashop"); }}},
                  [&](bool) {
                    Ejecutar(query,
                             "UPDATE OR INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES "
                             "('FAMILIAPRESTASHOP', 'S') MATCHING (OPTION_NAME)");
                    query.ExecSQL();
                    familia = qv::core::ObtenerFamiliaPrestashop(query);
                    query.Close();
                    if (!familia.empty()) return;
                    qv::db::TIBSQL sql(query.Database(), query.Transaction());
                    TFamilia nueva;
                    nueva.SetCodigo(nueva.NuevoCodigo(&query).ToString());
                    nueva.Nombre = "Prestashop";
                    nueva.SetCtaConVentas(ventas);
                    nueva.SetCtaConCompras(compras);
                    nueva.Save(&sql);
                    familia = nueva.Codigo;
                  });
  Confirmar(query);
  return familia;
}

}  // namespace

void ImportarCategoriaXML(const qv::XmlNode& category, qv::db::TIBQuery& query,
                          qv::business::TSubFamilia& subfamilia, const qv::core::SettingsHolder& settings) {
  Protegido(query, [&] {
    // One category is paired with one subfamily: a category already linked
    // is refused before anything is written.
    const std::optional<int32_t> idPrevio = IdSiValido(category);
    if (idPrevio) {
      const std::string enlazada = qv::Trim(qv::core::ObtenerSubfamiliaDeCategoria(query, *idPrevio));
      query.Close();
      if (!enlazada.empty())
        throw qv::Exception("La categoría " + std::to_string(*idPrevio) + " ya existe en Ordalis ERP (subfamilia " +
                            enlazada + ").");
    }
    const std::string familia = FamiliaPrestashop(query);
    if (!subfamilia.Familia) throw qv::Exception("La subfamilia a importar necesita su objeto de familia.");
    TFamilia* cargada = subfamilia.Familia;
    cargada->SetCodigo(familia);
    cargada->Consulta(&query);

    const std::string nombre =
        TextoParaColumna(query, qv::core::LeerValorNodoIdioma(settings, "name", category), 15, "SUBFAMILIA", "NOMBRE");
    const std::vector<TFilaDisputada> disputadas =
        idPrevio ? std::vector<TFilaDisputada>{EnlaceDisputado("PS_CATEGORIA", "ID_CATEGORIA", *idPrevio)}
                 : std::vector<TFilaDisputada>{};
    SinOtroEscritor(query, "la categoría " + (idPrevio ? std::to_string(*idPrevio) : std::string()), disputadas,
                    [&](bool trasEspera) {
                      if (trasEspera && idPrevio) {
                        const std::string otra = qv::Trim(qv::core::ObtenerSubfamiliaDeCategoria(query, *idPrevio));
                        query.Close();
                        if (!otra.empty())
                          throw qv::Exception("La categoría " + std::to_string(*idPrevio) +
                                              " ya existe en Ordalis ERP: la ha importado a la vez otra importación, "
                                              "como subfamilia " + otra + ".");
                      }
                      qv::db::TIBSQL sql(query.Database(), query.Transaction());
                      subfamilia.SetCodigo("");  // the scan starts from the object's code
                      subfamilia.SetCodigo(subfamilia.NuevoCodigo(&query).ToString());
                      subfamilia.SetCtaConCompras(cargada->CtaConCompras);
                      subfamilia.SetCtaConVentas(cargada->CtaConVentas);
                      subfamilia.SetNombre(nombre);
                      // A code another import took meanwhile gives way to the
                      // next free one; the category is held by the key of
                      // PS_CATEGORIA.
                      qv::business::GuardarConCodigoLibre(
                          sql, [&] { return subfamilia.Save(&sql); },
                          [&] { qv::business::SiguienteCodigoLibre(subfamilia, query, subfamilia.Codigo); });

                      const int32_t id = IdDeElemento(category, "id");
                      Ejecutar(query,
                               "INSERT INTO PS_CATEGORIA (ID_CATEGORIA,SUBFAMILIA_) VALUES (:ID_CATEGORIA,:SUBFAMILIA)");
                      query.ParamByName("ID_CATEGORIA").SetInteger(id);
                      query.ParamByName("SUBFAMILIA").SetString(subfamilia.Codigo);
                      query.ExecSQL();
                    });
    Confirmar(query);
  });
}

void ImportarPropiedadXML(const qv::XmlNode& group, qv::db::TIBQuery& query, TPropiedad& propiedad,
                          const qv::core::SettingsHolder& settings) {
  Protegido(query, [&] {
    const int32_t idNumero = IdDeElemento(group, "id");
    const std::string id = std::to_string(idNumero);
    if (qv::core::PropiedadEnlazada(query, id)) throw qv::Exception("La propiedad " + id + " ya existe en Ordalis ERP.");
    const std::string nombre =
        TextoParaColumna(query, qv::core::LeerValorNodoIdioma(settings, "name", group), 15, "PROPIEDAD", "NOMBRE");
    const std::string descripcion = TextoParaColumna(
        query, qv::core::LeerValorNodoIdioma(settings, "public_name", group), 50, "PROPIEDAD", "DESCRIPCION");
    SinOtroEscritor(query, "el grupo de atributos " + id,
                    {EnlaceDisputado("PS_PROPIEDAD", "ID_PRODUCT_OPTION", idNumero)}, [&](bool trasEspera) {
                      if (trasEspera) {
                        const std::string otra = qv::Trim(qv::core::ObtenerPropiedadDeOpcion(query, id));
                        query.Close();
                        if (!otra.empty())
                          throw qv::Exception("La propiedad " + id +
                                              " ya existe en Ordalis ERP: la ha importado a la vez otra importación, "
                                              "como propiedad " + otra + ".");
                      }
                      propiedad.SetCodigo("");  // the scan starts from the object's code
                      propiedad.SetCodigo(propiedad.NuevoCodigo(&query).ToString());
                      propiedad.SetNombre(nombre);
                      propiedad.SetDescripcion(descripcion);
                      qv::db::TIBSQL sql(query.Database(), query.Transaction());
                      // A code another import took meanwhile gives way to the
                      // next free one; the group is held by the key of
                      // PS_PROPIEDAD.
                      const int32_t filas = qv::business::GuardarConCodigoLibre(
                          sql, [&] { return propiedad.Save(&sql); },
                          [&] { qv::business::SiguienteCodigoLibre(propiedad, query, propiedad.Codigo); });
                      if (filas < 1) throw qv::Exception("Error al guardar la propiedad " + id + " en Ordalis ERP.");
                      Ejecutar(query,
                               "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION,PROPIEDAD_,PS_SINC) VALUES "
                               "(:ID,:PROPIEDAD,:SINCRONIZADO)");
                      query.ParamByName("ID").SetString(id);
                      query.ParamByName("PROPIEDAD").SetString(propiedad.Codigo);
                      query.ParamByName("SINCRONIZADO").SetString("S");
                      query.ExecSQL();
                    });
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
    // One shop value is paired with one ERP value: a value already linked
    // is refused before anything is written.
    const auto enlazado = [&] {
      const bool si = qv::core::ValorPropiedadEnlazado(query, std::to_string(id));
      query.Close();
      return si;
    };
    if (enlazado())
      throw qv::Exception("El valor de propiedad " + nombre + " (" + std::to_string(id) +
                          ") ya está enlazado con Ordalis ERP.");
    const std::string codigoPropiedad = qv::core::ObtenerPropiedadDeOpcion(query, grupo);
    query.Close();

    // The value rewrites its property, which another import of a value of
    // the same property rewrites too: the second waits for the first and
    // starts again from the property as the first left it.
    bool vinculado = false;
    bool enEnlace = false;
    try {
      SinOtroEscritor(
          query, "el valor de propiedad " + nombre + " (" + std::to_string(id) + ")",
          {EnlaceDisputado("PS_VALOR_PROP", "ID_PRODUCT_OPTION_VALUE", id),
           {"SELECT PROPIEDAD_ FROM PROPIEDAD WHERE PROPIEDAD_ = :P",
            [&](qv::db::TIBQuery& q) { q.ParamByName("P").SetString(codigoPropiedad); }}},
          [&](bool) {
            enEnlace = false;
            // The property is held first and read after: a value another
            // import added and committed meanwhile is among those rewritten.
            Ejecutar(query, "SELECT PROPIEDAD_ FROM PROPIEDAD WHERE PROPIEDAD_ = :P WITH LOCK");
            query.ParamByName("P").SetString(codigoPropiedad);
            query.Open();
            query.Close();
            if (enlazado())
              throw qv::Exception("El valor de propiedad " + nombre + " (" + std::to_string(id) +
                                  ") ya existe en Ordalis ERP: lo ha importado a la vez otra importación.");
            propiedad.SetCodigo(codigoPropiedad);
            propiedad.Consulta(&query);

            // The value text and the description as their columns hold
            // them: the shop allows longer names than the ERP's value text.
            // The value text also fits the link row's column, which must
            // hold it as it is.
            auto valor = std::make_unique<TValorPropiedad>();
            std::string texto = nombre;
            for (char& c : texto)
              if (c == ' ') c = '_';
            constexpr size_t kSinCorte = std::string::npos;
            texto = TextoParaColumna(query, TextoParaColumna(query, texto, kSinCorte, "VALOR_PROP", "VALOR"),
                                     kSinCorte, "PS_VALOR_PROP", "VALOR");
            valor->SetValor(texto);
            valor->SetOrden(static_cast<int16_t>(propiedad.Valores.Count() + 1));
            valor->SetDescripcion(TextoParaColumna(query, nombre, kSinCorte, "VALOR_PROP", "DESCRIPCION"));
            valor->Propiedad = &propiedad;
            if (propiedad.BuscarValorPropiedad(*valor) >= 0)
              throw qv::Exception("El código o descripción del valor de propiedad " + nombre +
                                  " ya existe en la propiedad " + propiedad.Codigo + " .");
            if (propiedad.BuscarValor(texto) >= 0)
              throw qv::Exception("El valor de propiedad " + nombre +
                                  " ya existe en Ordalis ERP. Deberás asociarlo en 'Asociación de Elementos'");
            propiedad.Valores.Insert(static_cast<size_t>(propiedad.Valores.Count()), valor.release());

            qv::db::TIBSQL sql(query.Database(), query.Transaction());
            vinculado = false;
            if (propiedad.Update(&sql) < 1) return;
            enEnlace = true;
            const std::string codigo = qv::Trim(qv::core::ObtenerPropiedadDeOpcion(query, grupo));
            Ejecutar(query, "INSERT INTO PS_VALOR_PROP VALUES (:id,:propiedad_,:valor) ");
            query.ParamByName("id").SetInteger(id);
            query.ParamByName("propiedad_").SetString(codigo);
            query.ParamByName("valor").SetString(texto);
            query.ExecSQL();
            vinculado = true;
          });
    } catch (const std::exception& e) {
      if (!enEnlace) throw;
      throw qv::Exception(std::string("Error añadiendo el valor de propiedad a la tabla de enlace: ") + e.what());
    }
    // A property the rewrite did not find gets no link row and no commit.
    if (vinculado) Confirmar(query);
  });
}

}  // namespace qv::transform
