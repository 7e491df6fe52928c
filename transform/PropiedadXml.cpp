/*
 * Fills the shop's attribute groups and attribute values from ERP properties. A value needs the
 * shop id of its group, which GenerarXMLValorPropiedad reads from PS_PROPIEDAD, so the property
 * must be exported and linked before its values are built.
 */
#include "transform/PropiedadXml.h"

#include "platform/runtime/StrUtils.h"

namespace qv::transform {

qv::XmlNode GenerarXMLPropiedad(const qv::XmlNode& root, const qv::business::TPropiedad& propiedad,
                                const TContextoTransform& ctx, bool actualizar) {
  using namespace qv::core;
  const XmlNode opcion = ElementoRecurso(root, "product_option");
  const std::string idioma = ctx.IdIdioma();
  // A new group gets its texts in every language the template leaves empty.
  const auto escribir = [&](const std::string& idLang, const char* campo, const std::string& valor,
                            const XmlNode& nodo) {
    if (actualizar) AsignarValorNodoIdioma(idLang, campo, valor, nodo);
    else AsignarValorNodoIdiomasVacios(idLang, campo, valor, nodo);
  };
  escribir(idioma, "name", propiedad.Nombre, opcion);
  escribir(idioma, "public_name", propiedad.Descripcion, opcion);
  // Written on updates too, so a group type chosen in the shop is replaced by "select".
  AsignarValorNodo("group_type", "select", opcion);
  return root;
}

qv::XmlNode GenerarXMLValorPropiedad(const qv::XmlNode& root, const qv::business::TValorPropiedad& valor,
                                     qv::db::TIBQuery& query, const TContextoTransform& ctx) {
  using namespace qv::core;
  // Commit needs an active transaction, hence the start when idle. Whatever the caller had pending
  // on this transaction is committed here, even if the exception below follows.
  qv::db::TIBTransaction* tr = query.Transaction();
  if (tr) {
    if (!tr->InTransaction()) tr->StartTransaction();
    tr->Commit();
  }
  const std::string codigo = valor.Propiedad ? qv::Trim(valor.Propiedad->Codigo) : std::string();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT ID_PRODUCT_OPTION, PROPIEDAD_");
  // A row whose shop id is still null counts as not linked; otherwise it would pass the IsEmpty
  // check without a usable group id.
  query.SQL().Add("FROM PS_PROPIEDAD WHERE PROPIEDAD_ = :PROPIEDAD AND ID_PRODUCT_OPTION IS NOT NULL");
  query.ParamByName("PROPIEDAD").SetString(codigo);
  query.Open();
  if (query.IsEmpty())
    throw qv::Exception("Error al exportar el valor de propiedad " + valor.Valor +
                        ". La propiedad no está enlazada a PrestaShop.");
  // Copied out before Close, since the field belongs to the open row.
  const int32_t grupo = query.FieldByName("ID_PRODUCT_OPTION").AsInteger();
  query.Close();

  const XmlNode elemento = ElementoRecurso(root, "product_option_value");
  // The description is the name shown in the shop, and the bare value stands in when there is
  // none.
  AsignarValorNodoIdiomasVacios(ctx.IdIdioma(), "name", valor.Descripcion.empty() ? valor.Valor : valor.Descripcion,
                                elemento);
  AsignarValorNodoEntero("id_attribute_group", grupo, elemento);
  return root;
}

}  // namespace qv::transform
