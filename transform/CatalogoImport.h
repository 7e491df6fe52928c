// Shop categories, attribute groups and attribute values become ERP
// subfamilies, properties and property values, each paired with its shop
// element in its link table.
#pragma once

#include "business/catalogue/Familia.h"
#include "business/catalogue/Propiedad.h"
#include "core/Settings.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

// The `category` element becomes a new subfamily of the family "Prestashop"
// (created with the ERP's article accounts, and committed, the first time)
// with its PS_CATEGORIA row, named by the first 15 characters of its name
// (fewer when the column is narrower); commits. The caller attaches a
// family object of its own to `subfamilia` first: it receives the family
// "Prestashop". A category already linked is refused before anything is
// written (one category, one subfamily); another import pairing it (or
// creating the family) at once is waited for, and a category it paired is
// then refused by name. On a failure the caller's transaction is rolled
// back and the failure raised again.
void ImportarCategoriaXML(const qv::XmlNode& category, qv::db::TIBQuery& query,
                          qv::business::TSubFamilia& subfamilia, const qv::core::SettingsHolder& settings);

// The `product_option` element becomes a new property with its PS_PROPIEDAD
// row; commits. Its name and public name are cut to 15 and 50 characters,
// and to their columns. A group already linked is refused before anything
// is written; any failure rolls the caller's transaction back. Another
// import pairing the same group at once is waited for, and this one is then
// refused by name.
void ImportarPropiedadXML(const qv::XmlNode& group, qv::db::TIBQuery& query, qv::business::TPropiedad& propiedad,
                          const qv::core::SettingsHolder& settings);

// The `product_option_value` element becomes a new last value of the
// property linked to its group, with its PS_VALOR_PROP row; commits. The
// value is attached to (and owned by) `propiedad`, which receives the
// linked property loaded with its values. The value text (the name with
// "_" for blanks) and the description are cut to their columns, on whole
// characters. A value already linked is refused, and so are the value
// texts the property has; refusals come before anything is written; any
// failure rolls the caller's transaction back. The property is held while
// it is rewritten: another import of a value of it at once is waited for.
void ImportarValorPropiedadXML(const qv::XmlNode& valorXml, qv::db::TIBQuery& query,
                               qv::business::TPropiedad& propiedad, const qv::core::SettingsHolder& settings);

}  // namespace qv::transform
