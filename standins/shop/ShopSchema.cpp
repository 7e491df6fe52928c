/*
 * Turns an embedded text catalogue into the resource definitions that callers look up, and checks
 * single values against named validation rules. ParseCatalogue reads the text line by line, where
 * a field or association line belongs to the resource line last read and a row line to the
 * association last read, so the order of lines carries the structure. Resources parses on first
 * use and keeps the result for the life of the process, and the lookups return pointers into it.
 * SatisfiesFormat works apart, running small text helpers on a value by rule name.
 */
#include "standins/shop/ShopSchema.h"

#include <map>
#include <regex>
#include <string_view>
#include <sstream>
#include <stdexcept>

namespace qv::shop {

namespace {

// The catalogue in a compact form, one line per field:
//   @resource element Class | description      a resource
//   name type [flags]                          a field
//   +assoc nodeType [api=..] [stored] [keep0] [virtual]   an association
//   .name [req] [ro] [href=..]                 a field of the association rows
// Types: s text, i integer, f6/f3/f2 decimals, b flag, nb nullable flag,
// d date, dt date-time, ml multi-language text.
// Flags: req required, ro read-only, rol read-only hint, nf not filterable,
// calc derived by the shop, fmt= validation rule, max= size, href= linked
// resource, def= default on creation.
constexpr const char* kCatalogue = R"(
@addresses address Address | The Customer, Brand and Customer addresses
id i
id_customer i fmt=isNullOrUnsignedId href=customers
id_manufacturer i fmt=isNullOrUnsignedId
id_supplier i fmt=isNullOrUnsignedId
id_warehouse i fmt=isNullOrUnsignedId
id_country i req fmt=isUnsignedId href=countries
id_state i fmt=isNullOrUnsignedId
alias s req max=32 fmt=isGenericName
company s max=255 fmt=isGenericName
lastname s req max=255 fmt=isName
firstname s req max=255 fmt=isName
vat_number s fmt=isGenericName
address1 s req max=128 fmt=isAddress
address2 s max=128 fmt=isAddress
postcode s max=12 fmt=isPostCode
city s req max=64 fmt=isCityName
other s max=4194303 fmt=isMessage
phone s max=32 fmt=isPhoneNumber
phone_mobile s max=32 fmt=isPhoneNumber
dni s max=16 fmt=isDniLite
deleted b fmt=isBool
date_add dt fmt=isDate
date_upd dt fmt=isDate

@carriers carrier Carrier | The Carriers
id i
deleted b fmt=isBool
is_module b fmt=isBool
id_tax_rules_group i nf href=tax_rule_groups
id_reference i
name s req max=64 fmt=isCarrierName
active b req fmt=isBool
is_free b fmt=isBool
url s fmt=isAbsoluteUrl
shipping_handling b fmt=isBool
shipping_external b
range_behavior b fmt=isBool
shipping_method i fmt=isUnsignedInt
max_width i fmt=isUnsignedInt
max_height i fmt=isUnsignedInt
max_depth i fmt=isUnsignedInt
max_weight f6 fmt=isFloat
grade i max=1 fmt=isUnsignedInt
external_module_name s max=64
need_range b
position i
delay ml req max=512 fmt=isGenericName

@cart_rules cart_rule CartRule | Cart rules management
id i
id_customer i fmt=isUnsignedId href=customers
date_from dt req fmt=isDate
date_to dt req fmt=isDate
description s max=65534 fmt=isCleanHtml
quantity i fmt=isUnsignedInt
quantity_per_user i fmt=isUnsignedInt
priority i fmt=isUnsignedInt
partial_use b fmt=isBool
code s max=254 fmt=isCleanHtml
minimum_amount f6 fmt=isFloat
minimum_amount_tax b fmt=isBool
minimum_amount_currency i fmt=isInt
minimum_amount_shipping b fmt=isBool
country_restriction b fmt=isBool
carrier_restriction b fmt=isBool
group_restriction b fmt=isBool
cart_rule_restriction b fmt=isBool
product_restriction b fmt=isBool
shop_restriction b fmt=isBool
free_shipping b fmt=isBool
reduction_percent f2 fmt=isPercentage
reduction_amount f6 fmt=isFloat
reduction_tax b fmt=isBool
reduction_currency i fmt=isUnsignedId
reduction_product i fmt=isInt
reduction_exclude_special b fmt=isBool
gift_product i fmt=isUnsignedId
gift_product_attribute i fmt=isUnsignedId
highlight b fmt=isBool
active b fmt=isBool
date_add dt fmt=isDate
date_upd dt fmt=isDate
name ml req max=254 fmt=isCleanHtml

@carts cart Cart | Customer's carts
id i
id_address_delivery i fmt=isUnsignedId href=addresses
id_address_invoice i fmt=isUnsignedId href=addresses
id_currency i req fmt=isUnsignedId href=currencies
id_customer i fmt=isUnsignedId href=customers
id_guest i fmt=isUnsignedId href=guests
id_lang i req fmt=isUnsignedId href=languages
id_shop_group i fmt=isUnsignedId def=1
id_shop i fmt=isUnsignedId def=1
id_carrier i fmt=isUnsignedId href=carriers
recyclable b fmt=isBool
gift b fmt=isBool
gift_message s max=4194303 fmt=isCleanHtml
mobile_theme b fmt=isBool
delivery_option s max=4194303
secure_key s max=32 fmt=isMd5
allow_seperated_package b fmt=isBool
date_add dt fmt=isDate
date_upd dt fmt=isDate
+cart_rows cart_row virtual stored
.id_product req href=products
.id_product_attribute req href=combinations
.id_address_delivery req href=addresses
.id_customization href=customizations
.quantity req

@categories category Category | The product categories
id i
id_parent i fmt=isUnsignedInt href=categories
level_depth i ro calc fmt=isUnsignedInt
nb_products_recursive i nf ro calc
active b req fmt=isBool
id_shop_default i fmt=isUnsignedId def=1
is_root_category b fmt=isBool
position i
date_add dt fmt=isDate
date_upd dt fmt=isDate
name ml req max=128 fmt=isCatalogName
link_rewrite ml req max=128 fmt=isLinkRewrite
description ml max=4194303 fmt=isCleanHtml
additional_description ml max=4194303 fmt=isCleanHtml
meta_title ml max=255 fmt=isGenericName
meta_description ml max=512 fmt=isGenericName
meta_keywords ml max=255 fmt=isGenericName
+categories category api=categories
.id
+products product api=products
.id

@combinations combination Combination | The product combinations
id i
id_product i req fmt=isUnsignedId href=products
ean13 s max=13 fmt=isEan13
isbn s max=32 fmt=isIsbn
upc s max=12 fmt=isUpc
mpn s max=40 fmt=isMpn
reference s max=64
supplier_reference s max=64
wholesale_price f6 max=27 fmt=isNegativePrice
price f6 max=20 fmt=isNegativePrice
ecotax f6 max=20 fmt=isPrice
weight f6 fmt=isFloat
unit_price_impact f6 max=20 fmt=isNegativePrice
minimal_quantity i req fmt=isPositiveInt
low_stock_threshold i fmt=isInt
low_stock_alert b fmt=isBool
default_on nb fmt=isBool
available_date d fmt=isDateFormat
available_now ml max=255 fmt=isGenericName
available_later ml max=255 fmt=IsGenericName
+product_option_values product_option_value api=product_option_values stored
.id
+images image api=images/products stored keep0
.id

@countries country Country | The countries
id i
id_zone i req fmt=isUnsignedId href=zones
id_currency i fmt=isUnsignedId href=currencies
call_prefix i fmt=isInt
iso_code s req max=3 fmt=isLanguageIsoCode
active b fmt=isBool
contains_states b req fmt=isBool
need_identification_number b req fmt=isBool
need_zip_code b fmt=isBool
zip_code_format s fmt=isZipCodeFormat
display_tax_label b req fmt=isBool
name ml req max=64 fmt=isGenericName

@customers customer Customer | The e-shop's customers
id i
id_default_group i href=groups
id_lang i fmt=isUnsignedId href=languages
newsletter_date_add dt
ip_registration_newsletter s
last_passwd_gen dt rol
secure_key s fmt=isMd5 rol
deleted b fmt=isBool
passwd s req max=255 fmt=isHashedPassword
lastname s req max=255 fmt=isCustomerName
firstname s req max=255 fmt=isCustomerName
email s req max=255 fmt=isEmail
id_gender i fmt=isUnsignedId
birthday d fmt=isBirthDate
newsletter b fmt=isBool
optin b fmt=isBool
website s fmt=isUrl
company s fmt=isGenericName
siret s fmt=isGenericName
ape s fmt=isApe
outstanding_allow_amount f6 fmt=isFloat
show_public_prices b fmt=isBool
id_risk i fmt=isUnsignedInt
max_payment_days i fmt=isUnsignedInt
active b fmt=isBool
note s max=4194303
is_guest b fmt=isBool
id_shop i fmt=isUnsignedId def=1
id_shop_group i fmt=isUnsignedId def=1
date_add dt fmt=isDate
date_upd dt fmt=isDate
reset_password_token s max=40 fmt=isSha1
reset_password_validity dt fmt=isDateOrNull
+groups group api=groups stored
.id

@languages language Language | Shop languages
id i
name s req max=32 fmt=isGenericName
iso_code s req max=2 fmt=isLanguageIsoCode
locale s max=5 fmt=isLocale
language_code s max=5 fmt=isLanguageCode
active b fmt=isBool
is_rtl b fmt=isBool
date_format_lite s req max=32 fmt=isPhpDateFormat
date_format_full s req max=32 fmt=isPhpDateFormat

@manufacturers manufacturer Manufacturer | The product brands
id i
active b
link_rewrite s nf ro calc
name s req max=64 fmt=isCatalogName
date_add dt
date_upd dt
description ml max=4194303 fmt=isCleanHtml
short_description ml max=4194303 fmt=isCleanHtml
meta_title ml max=255 fmt=isGenericName
meta_description ml max=512 fmt=isGenericName
meta_keywords ml fmt=isGenericName
+addresses address api=addresses
.id href=addresses

@order_details order_detail OrderDetail | Details of an order
id i
id_order i req fmt=isUnsignedId href=orders
product_id i fmt=isUnsignedId href=products
product_attribute_id i fmt=isUnsignedId href=combinations
product_quantity_reinjected i fmt=isUnsignedInt
group_reduction f2 fmt=isFloat
discount_quantity_applied i fmt=isInt
download_hash s fmt=isGenericName
download_deadline dt fmt=isDateFormat
id_order_invoice i fmt=isUnsignedId
id_warehouse i req fmt=isUnsignedId
id_shop i req fmt=isUnsignedId
id_customization i fmt=isUnsignedId
product_name s req max=4194303 fmt=isGenericName
product_quantity i req fmt=isInt
product_quantity_in_stock i fmt=isInt
product_quantity_return i fmt=isUnsignedInt
product_quantity_refunded i fmt=isUnsignedInt
product_price f6 req fmt=isPrice
reduction_percent f2 fmt=isFloat
reduction_amount f6 fmt=isPrice
reduction_amount_tax_incl f6 fmt=isPrice
reduction_amount_tax_excl f6 fmt=isPrice
product_quantity_discount f6 fmt=isFloat
product_ean13 s fmt=isEan13
product_isbn s fmt=isIsbn
product_upc s fmt=isUpc
product_mpn s fmt=isMpn
product_reference s fmt=isReference
product_supplier_reference s fmt=isReference
product_weight f6 fmt=isFloat
tax_computation_method i fmt=isUnsignedId
id_tax_rules_group i fmt=isInt
ecotax f6 fmt=isFloat
ecotax_tax_rate f3 fmt=isFloat
download_nb i fmt=isInt
unit_price_tax_incl f6 fmt=isPrice
unit_price_tax_excl f6 fmt=isPrice
total_price_tax_incl f6 fmt=isPrice
total_price_tax_excl f6 fmt=isPrice
total_shipping_price_tax_excl f6 fmt=isPrice
total_shipping_price_tax_incl f6 fmt=isPrice
purchase_supplier_price f6 fmt=isPrice
original_product_price f6 fmt=isPrice
original_wholesale_price f6 fmt=isPrice
total_refunded_tax_excl f6 fmt=isPrice
total_refunded_tax_incl f6 fmt=isPrice
+taxes tax api=taxes
.id

@order_states order_state OrderState | The Order statuses
id i
unremovable b fmt=isBool
delivery b fmt=isBool
hidden b fmt=isBool
send_email b fmt=isBool
module_name s fmt=isModuleName
invoice b fmt=isBool
color s fmt=isColor
logable b fmt=isBool
shipped b fmt=isBool
paid b fmt=isBool
pdf_delivery b fmt=isBool
pdf_invoice b fmt=isBool
deleted b fmt=isBool
name ml req max=64 fmt=isGenericName
template ml max=64 fmt=isTplName

@orders order Order | The Customers orders
id i
id_address_delivery i req fmt=isUnsignedId href=addresses
id_address_invoice i req fmt=isUnsignedId href=addresses
id_cart i req fmt=isUnsignedId href=carts
id_currency i req fmt=isUnsignedId href=currencies
id_lang i req fmt=isUnsignedId href=languages
id_customer i req fmt=isUnsignedId href=customers
id_carrier i req fmt=isUnsignedId href=carriers
current_state i fmt=isUnsignedId href=order_states
module s req fmt=isModuleName
invoice_number i
invoice_date dt
delivery_number i
delivery_date dt
valid b
date_add dt fmt=isDate
date_upd dt fmt=isDate
shipping_number s nf
note s max=4194303
id_shop_group i fmt=isUnsignedId def=1
id_shop i fmt=isUnsignedId def=1
secure_key s fmt=isMd5
payment s req fmt=isGenericName
recyclable b fmt=isBool
gift b fmt=isBool
gift_message s max=4194303 fmt=isCleanHtml
mobile_theme b fmt=isBool
total_discounts f6 fmt=isPrice
total_discounts_tax_incl f6 fmt=isPrice
total_discounts_tax_excl f6 fmt=isPrice
total_paid f6 req fmt=isPrice
total_paid_tax_incl f6 fmt=isPrice
total_paid_tax_excl f6 fmt=isPrice
total_paid_real f6 req fmt=isPrice
total_products f6 req fmt=isPrice
total_products_wt f6 req fmt=isPrice
total_shipping f6 fmt=isPrice
total_shipping_tax_incl f6 fmt=isPrice
total_shipping_tax_excl f6 fmt=isPrice
carrier_tax_rate f3 fmt=isFloat
total_wrapping f6 fmt=isPrice
total_wrapping_tax_incl f6 fmt=isPrice
total_wrapping_tax_excl f6 fmt=isPrice
round_mode i fmt=isUnsignedId
round_type i fmt=isUnsignedId
conversion_rate f6 req fmt=isFloat def=1
reference s
+order_rows order_row virtual
.id
.product_id req href=products
.product_attribute_id req
.product_quantity req
.product_name ro
.product_reference ro
.product_ean13 ro
.product_isbn ro
.product_upc ro
.product_price ro
.id_customization href=customizations
.unit_price_tax_incl ro
.unit_price_tax_excl ro

@product_option_values product_option_value ProductAttribute | The product options value
id i
id_attribute_group i req fmt=isUnsignedId href=product_options
color s fmt=isColor
position i fmt=isInt
name ml req max=128 fmt=isGenericName

@product_options product_option AttributeGroup | The product options
id i
is_color_group b fmt=isBool
group_type s req
position i fmt=isInt
name ml req max=128 fmt=isGenericName
public_name ml req max=64 fmt=isGenericName
+product_option_values product_option_value api=product_option_values
.id

@products product Product | The products
id i
id_manufacturer i fmt=isUnsignedId href=manufacturers
id_supplier i fmt=isUnsignedId href=suppliers
id_category_default i fmt=isUnsignedId href=categories
new s
cache_default_attribute i calc
id_default_image i nf calc href=@image
id_default_combination i nf calc href=combinations
id_tax_rules_group i fmt=isUnsignedId href=tax_rule_groups
position_in_category i nf
manufacturer_name s nf ro calc
quantity i nf ro calc
type s nf def=simple
id_shop_default i fmt=isUnsignedId def=1
reference s max=64 fmt=isReference
supplier_reference s max=64 fmt=isReference
location s max=255 fmt=isString
width f6 fmt=isUnsignedFloat
height f6 fmt=isUnsignedFloat
depth f6 fmt=isUnsignedFloat
weight f6 fmt=isUnsignedFloat
quantity_discount b fmt=isBool
ean13 s max=13 fmt=isEan13
isbn s max=32 fmt=isIsbn
upc s max=12 fmt=isUpc
mpn s max=40 fmt=isMpn
cache_is_pack b fmt=isBool
cache_has_attachments b fmt=isBool
is_virtual b fmt=isBool
state i fmt=isUnsignedId def=1
additional_delivery_times i fmt=isUnsignedId
delivery_in_stock ml max=255 fmt=isGenericName
delivery_out_stock ml max=255 fmt=isGenericName
product_type s fmt=isGenericName
on_sale b fmt=isBool
online_only b fmt=isBool
ecotax f6 fmt=isPrice
minimal_quantity i fmt=isPositiveInt def=1
low_stock_threshold i fmt=isInt
low_stock_alert b fmt=isBool
price f6 req fmt=isPrice
wholesale_price f6 fmt=isPrice
unity s fmt=isString
unit_price f6 fmt=isPrice
unit_price_ratio f6
additional_shipping_cost f6 fmt=isPrice
customizable i fmt=isUnsignedInt
text_fields i fmt=isUnsignedInt
uploadable_files i fmt=isUnsignedInt
active b fmt=isBool
redirect_type s fmt=isString
id_type_redirected i fmt=isUnsignedId
available_for_order b fmt=isBool
available_date d fmt=isDateFormat
show_condition b fmt=isBool
condition s fmt=isGenericName
show_price b fmt=isBool
indexed b fmt=isBool def=1
visibility s fmt=isProductVisibility
advanced_stock_management b fmt=isBool
date_add dt fmt=isDate
date_upd dt fmt=isDate
pack_stock_type i fmt=isUnsignedInt
meta_description ml max=512 fmt=isGenericName
meta_keywords ml max=255 fmt=isGenericName
meta_title ml max=255 fmt=isGenericName
link_rewrite ml max=128 fmt=isLinkRewrite
name ml max=128 fmt=isCatalogName
description ml max=4194303 fmt=isCleanHtml
description_short ml max=4194303 fmt=isCleanHtml
available_now ml max=255 fmt=isGenericName
available_later ml max=255 fmt=IsGenericName
+categories category api=categories stored
.id req
+images image api=images
.id
+combinations combination api=combinations
.id req
+product_option_values product_option_value api=product_option_values
.id req
+product_features product_feature api=product_features stored keep0
.id req
.id_feature_value req href=product_feature_values
+tags tag api=tags stored keep0
.id req
+stock_availables stock_available api=stock_availables
.id req
.id_product_attribute req
+attachments attachment api=attachments
.id req
+accessories product api=products stored
.id req href=products
+product_bundle product api=products stored
.id req
.id_product_attribute
.quantity

@specific_prices specific_price SpecificPrice | Specific price management
id i
id_shop_group i fmt=isUnsignedId
id_shop i req fmt=isUnsignedId href=shops
id_cart i req fmt=isUnsignedId href=carts
id_product i req fmt=isUnsignedId href=products
id_product_attribute i fmt=isUnsignedId href=combinations
id_currency i req fmt=isUnsignedId href=currencies
id_country i req fmt=isUnsignedId href=countries
id_group i req fmt=isUnsignedId href=groups
id_customer i req fmt=isUnsignedId href=customers
id_specific_price_rule i fmt=isUnsignedId
price f6 req fmt=isNegativePrice
from_quantity i req fmt=isUnsignedInt
reduction f6 req fmt=isPrice
reduction_tax b req fmt=isBool
reduction_type s req fmt=isReductionType
from dt req fmt=isDateFormat
to dt req fmt=isDateFormat

@stock_availables stock_available StockAvailable | Available quantities
id i
id_product i req fmt=isUnsignedId href=products
id_product_attribute i req fmt=isUnsignedId href=combinations
id_shop i fmt=isUnsignedId href=shops
id_shop_group i fmt=isUnsignedId
quantity i req fmt=isInt
depends_on_stock b req fmt=isBool
out_of_stock i req fmt=isInt
location s max=255 fmt=isString

@tax_rule_groups tax_rule_group TaxRulesGroup | Tax rule groups
id i
name s req max=64 fmt=isGenericName
active b fmt=isBool
deleted b fmt=isBool
date_add dt fmt=isDate
date_upd dt fmt=isDate
)";

// Both text codes give FieldType::Text, so the out parameter is what tells them apart: "s" leaves
// it false and "ml" sets it true. It is written on every call, so a value the caller left in it
// does not survive.
FieldType TypeFromCode(const std::string& code, bool& multiLanguage) {
  multiLanguage = false;
  if (code == "s") return FieldType::Text;
  if (code == "ml") {
    multiLanguage = true;
    return FieldType::Text;
  }
  if (code == "i") return FieldType::Int;
  if (code == "f6") return FieldType::Dec6;
  if (code == "f3") return FieldType::Dec3;
  if (code == "f2") return FieldType::Dec2;
  if (code == "b") return FieldType::Bool;
  if (code == "nb") return FieldType::NullBool;
  if (code == "d") return FieldType::Date;
  if (code == "dt") return FieldType::DateTime;
  throw std::logic_error("shop catalogue: unknown field type " + code);
}

// Keeps no state besides the result: the last resource and its last association are found with
// back(). A field or '+' line before any '@' line is refused, and so is a '.' line before any '+'
// line of the same resource. Duplicate names are not looked for; the lookups return the first.
std::vector<ResourceDef> ParseCatalogue() {
  std::vector<ResourceDef> out;
  std::istringstream lines(kCatalogue);
  std::string line;
  while (std::getline(lines, line)) {
    // The raw string starts with a line break, so the first line read is empty, and blank lines
    // also part the resources. The tests on the first character below need a line with text in it.
    if (line.empty()) continue;
    if (line[0] == '@') {
      ResourceDef r;
      const auto bar = line.find(" | ");
      // For "@carts cart Cart | Customer's carts" the bar is found at 16, so the head is the 15
      // characters "carts cart Cart", split at spaces into three names. The description starts at
      // 19, behind the three characters of the separator. It may hold spaces, which is why it is
      // cut out and not read word by word.
      std::istringstream head(line.substr(1, bar - 1));
      head >> r.name >> r.element >> r.className;
      r.description = line.substr(bar + 3);
      out.push_back(std::move(r));
      continue;
    }
    if (out.empty()) throw std::logic_error("shop catalogue: field before resource");
    // Fetched anew for each line, because a push_back for the next resource may move the vector's
    // elements and leave an older reference dangling.
    ResourceDef& r = out.back();
    std::istringstream words(line);
    std::string first;
    words >> first;
    std::vector<std::string> flags;
    // Splitting at white space means that a flag or its value cannot contain a space. The order is
    // kept, as the word after the name has a fixed meaning in field and association lines.
    for (std::string w; words >> w;) flags.push_back(w);
    if (first[0] == '+') {
      AssocDef a;
      a.name = first.substr(1);
      // The node type is required and comes first; at() throws when the line has only a name. The
      // flags after it may come in any order, so the loop starts at 1.
      a.nodeType = flags.at(0);
      for (size_t i = 1; i < flags.size(); ++i) {
        const std::string& f = flags[i];
        // With start 0, rfind can match only at the very front, which makes it a prefix test.
        // "api=images/products" gives "images/products", slash included; without the flag, api
        // stays empty, as for cart_rows.
        if (f.rfind("api=", 0) == 0) a.api = f.substr(4);
        else if (f == "stored") a.stored = true;
        else if (f == "keep0") a.keepEmptyIds = true;
        else if (f == "virtual") a.virtualEntity = true;
        else throw std::logic_error("shop catalogue: unknown association flag " + f);
      }
      r.assocs.push_back(std::move(a));
      continue;
    }
    if (first[0] == '.') {
      if (r.assocs.empty()) throw std::logic_error("shop catalogue: row field before association");
      AssocFieldDef af;
      af.name = first.substr(1);
      // Row fields have no type code, so all words after the name are flags, unlike in the other
      // two kinds of line.
      for (const std::string& f : flags) {
        if (f == "req") af.required = true;
        else if (f == "ro") af.readOnly = true;
        else if (f.rfind("href=", 0) == 0) af.href = f.substr(5);
        else throw std::logic_error("shop catalogue: unknown row field flag " + f);
      }
      r.assocs.back().fields.push_back(std::move(af));
      continue;
    }
    FieldDef fd;
    fd.name = first;
    // The type code is required, and at() throws if it is missing. For "delay ml req max=512
    // fmt=isGenericName" the result is Text with multiLanguage set, and the loop then adds
    // required, a size of 512 and the rule name.
    fd.type = TypeFromCode(flags.at(0), fd.multiLanguage);
    for (size_t i = 1; i < flags.size(); ++i) {
      // The flags "ro" and "rol" are compared whole, so neither catches the other. If a flag with
      // a value is repeated, the last one wins, since each assigns. Text behind max= that stoll
      // cannot read as a number throws and ends the parse, just as an unknown flag does.
      const std::string& f = flags[i];
      if (f == "req") fd.required = true;
      else if (f == "ro") fd.readOnly = true;
      else if (f == "rol") fd.readOnlyHint = true;
      else if (f == "nf") fd.notFilterable = true;
      else if (f == "calc") fd.computed = true;
      else if (f.rfind("fmt=", 0) == 0) fd.format = f.substr(4);
      else if (f.rfind("max=", 0) == 0) fd.maxSize = std::stoll(f.substr(4));
      else if (f.rfind("href=", 0) == 0) fd.href = f.substr(5);
      else if (f.rfind("def=", 0) == 0) fd.defaultValue = f.substr(4);
      else throw std::logic_error("shop catalogue: unknown field flag " + f);
    }
    r.fields.push_back(std::move(fd));
  }
  return out;
}

}  // namespace

// A linear search with an exact, case-sensitive match. The pointer goes into this object's own
// vector, so it is valid only while the resource lives and its fields are not changed. Null means
// an unknown name, and callers have to test for it.
const FieldDef* ResourceDef::field(const std::string& n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

// Looks for the association's name, not its node type: in products both "accessories" and
// "product_bundle" have the node type product, and only the name tells them apart.
const AssocDef* ResourceDef::assoc(const std::string& n) const {
  for (const auto& a : assocs)
    if (a.name == n) return &a;
  return nullptr;
}

// A function-local static is initialised once even when several threads arrive together; the
// others wait. If ParseCatalogue throws, the static stays uninitialised and the next call parses
// again. The vector is const from then on, so it can be read without a lock, and pointers into it
// stay valid while the process runs.
const std::vector<ResourceDef>& Resources() {
  static const std::vector<ResourceDef> all = ParseCatalogue();
  return all;
}

const ResourceDef* FindResource(const std::string& name) {
  for (const auto& r : Resources())
    if (r.name == name) return &r;
  return nullptr;
}

// Takes the singular form, which cannot be had from the resource name by cutting an "s": "address"
// leads to addresses and "category" to categories. Null when no element has that name.
const ResourceDef* FindResourceByElement(const std::string& element) {
  for (const auto& r : Resources())
    if (r.element == element) return &r;
  return nullptr;
}

namespace {

// Empty text is refused, and the callers build on that: it is what rejects a lone "-", a "."
// without digits beside it and an empty month. Only the ten ASCII digits count, whatever the
// locale.
bool AllDigits(std::string_view v) {
  return !v.empty() && v.find_first_not_of("0123456789") == std::string_view::npos;
}

// Digits without a leading zero (or a single 0).
bool Whole(std::string_view v) { return AllDigits(v) && (v.size() == 1 || v[0] != '0'); }

// Digits, then optionally '.' and digits; `intMax`/`fracMax` 0: no limit.
bool Decimal(std::string_view v, size_t intMax, size_t fracMax) {
  // With limits 10 and 9, "12.50" splits into "12" and "50" and passes. "12." and ".5" fail
  // because one half is empty, and "1.2.3" fails because the second half is "2.3", which is not
  // all digits.
  const size_t dot = v.find('.');
  const std::string_view whole = v.substr(0, dot);
  if (!AllDigits(whole) || (intMax && whole.size() > intMax)) return false;
  // Must come before the next cut: with npos, dot + 1 wraps to 0 and the whole text would be taken
  // as the fraction.
  if (dot == std::string_view::npos) return true;
  const std::string_view frac = v.substr(dot + 1);
  return AllDigits(frac) && (!fracMax || frac.size() <= fracMax);
}

// Takes off at most one minus sign, so "--5" becomes "-5" and fails the digit test that follows. A
// plus sign is not taken off and is refused in the same way.
std::string_view Unsigned(std::string_view v) { return !v.empty() && v[0] == '-' ? v.substr(1) : v; }

// Checks the shape, not the calendar: four digits for the year and one or two each for month and
// day, so "2024-1-5" and "0000-00-00" pass. A time after the space is accepted only if the caller
// allows it.
bool DateText(std::string_view v, bool timeAllowed) {
  const size_t space = v.find(' ');
  const std::string_view date = v.substr(0, space);
  // Without a first dash b becomes npos as well, so the one test below covers both missing dashes.
  // A third dash ends up in the day part and fails there as a non-digit.
  const size_t a = date.find('-'), b = a == std::string_view::npos ? a : date.find('-', a + 1);
  if (b == std::string_view::npos) return false;
  const std::string_view y = date.substr(0, a), m = date.substr(a + 1, b - a - 1), d = date.substr(b + 1);
  if (y.size() != 4 || !AllDigits(y) || !AllDigits(m) || m.size() > 2 || !AllDigits(d) || d.size() > 2) return false;
  if (space == std::string_view::npos) return true;
  const std::string_view t = v.substr(space + 1);
  // The length is tested before the two index reads, which count from the end so that a one-digit
  // hour fits. In "9:05:07" the length is 7, the colons are at 4 and 1, the hour is the one
  // character in front, and the digit pairs start at 2 and 5.
  return timeAllowed && (t.size() == 8 || t.size() == 7) && t[t.size() - 3] == ':' && t[t.size() - 6] == ':' &&
         AllDigits(t.substr(0, t.size() - 6)) && AllDigits(t.substr(t.size() - 5, 2)) &&
         AllDigits(t.substr(t.size() - 2));
}

// True when the text holds none of the characters.
bool NoneOf(std::string_view v, std::string_view refused) { return v.find_first_of(refused) == std::string_view::npos; }

// The shop's clean-HTML rule: no script, no event handler attribute, no
// script address, no frames, forms or embedded objects.
bool CleanHtml(std::string_view v) {
  // Built once, since compiling a regex on each call is costly, and then only read. The word break
  // after the tag names lets a tag called formula through while form is refused. The attribute
  // part cannot run past a '>', so text between tags such as " only = 1" does not count as an
  // event handler.
  static const std::regex refused(
      R"(<\s*(script|i?frame|form|input|embed|object)\b|javascript\s*:|<[^>]*\son[a-z]+\s*=)",
      std::regex::icase | std::regex::optimize);
  return !std::regex_search(v.begin(), v.end(), refused);
}

// Letters are compared by ASCII range, so accented letters and the bytes of UTF-8 sequences are
// refused. Empty text passes.
bool LinkRewrite(std::string_view v) {
  for (char c : v)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

}  // namespace

// Rules are tried by exact name, case included, and a name that matches none falls through to
// true, so a rule such as isEmail stands in the catalogue but is not enforced here. The caller has
// to deal with empty values beforehand, since the digit rules would refuse them.
bool SatisfiesFormat(const std::string& format, const std::string& value) {
  const std::string_view v = value;
  // Text rules of the catalogue: what a name, a reference, a code or a
  // description may hold.
  if (format == "isCatalogName") return NoneOf(v, "<>;=#{}");
  if (format == "isReference") return NoneOf(v, "<>;={}");
  // Only the length limit and the digits are checked, so a shorter code such as "12345678" passes,
  // and the check digit is not computed.
  if (format == "isEan13") return v.size() <= 13 && AllDigits(v);
  if (format == "isUpc") return v.size() <= 12 && AllDigits(v);
  if (format == "isCleanHtml") return CleanHtml(v);
  if (format == "isLinkRewrite") return LinkRewrite(v);
  if (format == "isReductionType") return v == "amount" || v == "percentage";
  // The numeric and date rules, which decide whether a value can be stored
  // at all.
  if (format == "isInt") return Whole(Unsigned(v));
  // The null variant needs no case of its own, since callers are not to bring an empty value here.
  // 0 counts as valid for all three names.
  if (format == "isUnsignedInt" || format == "isUnsignedId" || format == "isNullOrUnsignedId") return Whole(v);
  if (format == "isPositiveInt") return Whole(v) && v != "0";
  if (format == "isBool") return v == "0" || v == "1";
  // Zero limits switch off the length checks in Decimal. An exponent such as "1e3" is refused,
  // because 'e' is no digit.
  if (format == "isFloat") return Decimal(Unsigned(v), 0, 0);
  if (format == "isUnsignedFloat") return Decimal(v, 0, 0);
  // At most ten digits before the point and nine after it: "9999999999.5" passes, while
  // "10000000000" has eleven and fails. A minus fails as well, which is the difference from
  // isNegativePrice below.
  if (format == "isPrice") return Decimal(v, 10, 9);
  if (format == "isNegativePrice") return Decimal(Unsigned(v), 10, 9);
  if (format == "isDate" || format == "isDateFormat") return DateText(v, true);
  if (format == "isBirthDate") return DateText(v, false);
  return true;
}

}  // namespace qv::shop
