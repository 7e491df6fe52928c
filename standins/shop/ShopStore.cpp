/*
 * Holds a shop's whole state in memory, one id-ordered table per resource plus the images, and
 * applies the shop's rules to what is written. Create and Update pass the body through Fill, which
 * refuses with ShopFailure before the element changes; AfterCreate and AfterUpdate then bring the
 * dependent rows, sums and defaults in line. Insert, SetValue and SetAssoc write directly, without
 * that validation. Derived fields and associations are worked out on each read by Value and
 * AssocRows instead of being stored. No lock is taken here, so callers must keep two threads from
 * using a store at the same time.
 */
#include "standins/shop/ShopStore.h"

#include <crypt.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "standins/shop/ShopText.h"

namespace qv::shop {

namespace {

// Normalise returns these for text it cannot read as a date. Create compares date_add with the
// second one to tell that the body gave no date.
constexpr const char* kZeroDate = "0000-00-00";
constexpr const char* kZeroDateTime = "0000-00-00 00:00:00";

// Empty text is false, a number is true unless it is zero, and other text is true except "false"
// and "no" in any letter case.
bool Truthy(const std::string& v) {
  if (v.empty()) return false;
  if (const auto n = ParseNumber(v)) return *n != 0;
  const std::string l = ToLower(v);
  return l != "false" && l != "no";
}

// Empty text does not count as digits. The plain range test keeps the locale and negative char
// values out of it.
bool IsDigits(std::string_view v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-M-D" read leniently into "YYYY-MM-DD"; empty when not a date.
std::string DatePart(std::string_view v) {
  // "2024-3-7" is cut at its two dashes into "2024", "3" and "7" and comes back as "2024-03-07".
  // With fewer than two dashes b is npos and the text is no date.
  const size_t a = v.find('-');
  const size_t b = a == std::string_view::npos ? a : v.find('-', a + 1);
  if (b == std::string_view::npos) return {};
  const std::string_view y = v.substr(0, a), m = v.substr(a + 1, b - a - 1), d = v.substr(b + 1);
  // Only the shape is tested, not the calendar, so the zero date "0000-00-00" passes and comes
  // back unchanged.
  if (y.size() != 4 || !IsDigits(y) || m.empty() || m.size() > 2 || !IsDigits(m) || d.empty() ||
      d.size() > 2 || !IsDigits(d))
    return {};
  return std::string(y) + "-" + (m.size() == 1 ? "0" : "") + std::string(m) + "-" +
         (d.size() == 1 ? "0" : "") + std::string(d);
}

// One engine for the whole process, seeded at the first call. Its state is shared by every draw,
// so calls must not overlap.
std::mt19937_64& Random() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

// The distribution includes both ends, hence the size minus one; alphabetSize must be at least 1
// and must not exceed the length of alphabet.
std::string RandomText(const char* alphabet, size_t alphabetSize, size_t length) {
  std::uniform_int_distribution<size_t> pick(0, alphabetSize - 1);
  std::string out;
  for (size_t i = 0; i < length; ++i) out += alphabet[pick(Random())];
  return out;
}

std::string RandomHex(size_t length) { return RandomText("0123456789abcdef", 16, length); }
std::string RandomReference() { return RandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26, 9); }

// A bcrypt hash is 60 characters long and starts with "$2". Testing for it lets a client read a
// customer and send the same passwd back: hashing it a second time would make the customer's
// password stop matching.
bool LooksHashed(const std::string& password) {
  return password.size() == 60 && password.rfind("$2", 0) == 0;
}

// The shop keeps customer passwords as bcrypt hashes, never as given.
std::string HashPassword(const std::string& password) {
  // bcrypt takes a salt of 16 bytes.
  std::string random(16, '\0');
  for (char& c : random) c = static_cast<char>(Random()() & 0xFF);
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // The cost of 10 means 2^10 = 1024 rounds; a higher one slows down every customer creation. A
  // null result means that no salt could be made.
  if (!crypt_gensalt_rn("$2y$", 10, random.data(), static_cast<int>(random.size()), salt, sizeof salt))
    throw ShopFailure(500, {{0, "The password could not be stored"}});
  // crypt_data is a large structure, so it goes on the heap. make_unique also zeroes it, which
  // crypt_r needs before its first use.
  auto data = std::make_unique<crypt_data>();
  const char* hashed = crypt_r(password.c_str(), salt, data.get());
  // crypt_r reports a failure either as null or as a text starting with '*', so both are tested. A
  // good result points into data and is copied into the returned string before data is freed.
  if (!hashed || hashed[0] == '*') throw ShopFailure(500, {{0, "The password could not be stored"}});
  return hashed;
}

// For class name "Address", field "dni" and "is empty." this gives: Validation error: "Property
// Address->dni is empty." The caller supplies the final stop.
std::string FieldError(const ResourceDef& r, const std::string& field, const std::string& what) {
  return "Validation error: \"Property " + r.className + "->" + field + " " + what + "\"";
}

// Empty or unreadable text gives 0, which stands for "no element" throughout: NextId never hands
// out an id below 1.
long long IdOf(const std::string& v) { return ParseInteger(v).value_or(0); }

}  // namespace

// The base class is initialised before the members, so e is still whole when its first message is
// read here and is moved into errors only afterwards.
ShopFailure::ShopFailure(int s, std::vector<WsError> e)
    : std::runtime_error(e.empty() ? "shop refusal " + std::to_string(s) : e.front().message),
      status(s),
      errors(std::move(e)) {}

// Gives a value the one text form in which it is stored. It never refuses: unreadable input
// becomes the zero form of its type, so validation has to come first. Plain text comparisons
// elsewhere, such as default_on == "1" or id_product_attribute == "0", rely on this form.
std::string Normalise(FieldType type, const std::string& value) {
  switch (type) {
    case FieldType::Text:
      return value;
    case FieldType::Int: {
      // A whole number is read as an integer first, so a long one loses no digits by passing
      // through a double. Otherwise a decimal is rounded, halves away from zero ("2.5" gives "3"),
      // and unreadable text gives "0".
      if (const auto i = ParseInteger(value)) return std::to_string(*i);
      const auto n = ParseNumber(value);
      return std::to_string(n ? static_cast<long long>(std::llround(*n)) : 0LL);
    }
    case FieldType::Dec6:
      return FormatFixed(ParseNumber(value).value_or(0), 6);
    case FieldType::Dec3:
      return FormatFixed(ParseNumber(value).value_or(0), 3);
    case FieldType::Dec2:
      return FormatFixed(ParseNumber(value).value_or(0), 2);
    case FieldType::Bool:
      return Truthy(value) ? "1" : "0";
    case FieldType::NullBool:
      // False is stored as empty text here, not as "0"; ClearOtherDefaults writes the same form.
      return Truthy(value) ? "1" : "";
    case FieldType::Date: {
      // Anything after the first space is dropped, so a date with a time is accepted. Without a
      // space, find gives npos and substr takes the whole value.
      const std::string d = DatePart(value.substr(0, value.find(' ')));
      return d.empty() ? kZeroDate : d;
    }
    case FieldType::DateTime: {
      const size_t space = value.find(' ');
      const std::string d = DatePart(value.substr(0, space));
      if (d.empty()) return kZeroDateTime;
      std::string t = space == std::string::npos ? "00:00:00" : value.substr(space + 1);
      // "9:05:00" has seven characters and becomes "09:05:00". A time that still lacks the form
      // HH:MM:SS becomes midnight while the date is kept. The fixed width is what lets
      // UnitPriceAfterReductions compare dates as text.
      if (t.size() == 7) t = "0" + t;
      if (t.size() != 8 || t[2] != ':' || t[5] != ':') t = "00:00:00";
      return d + " " + t;
    }
  }
  return value;
}

// A new store is not bare: it starts with whatever SeedEmpty puts in.
Store::Store() { Seed("empty"); }

// The id counters go as well, so numbering starts afresh after a reseed.
void Store::Clear() {
  tables_.clear();
  nextIds_.clear();
  images_.clear();
  nextImageId_ = 1;
}

// Local time in the stored form of a DateTime field, so the result can be stored or compared
// without Normalise. localtime_r fills the caller's own tm instead of a shared one.
std::string Store::Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

void Store::Seed(const std::string& dataSet) {
  // The name is checked before Clear, so an unknown one leaves the present state untouched. The
  // demo data is laid over the empty set, not used in its place.
  if (dataSet != "demo" && dataSet != "empty")
    throw std::invalid_argument("unknown data set \"" + dataSet + "\" (demo or empty)");
  Clear();
  SeedEmpty(*this);
  if (dataSet == "demo") SeedDemo(*this);
}

// ---------------------------------------------------------------- reads

const Element* Store::Find(const std::string& resource, long long id) const {
  // An unknown resource and a missing id both give null. Unlike Get, this never creates a table.
  // The pointer leads into the table and is good only until that element is removed or the state
  // is replaced.
  const auto t = tables_.find(resource);
  if (t == tables_.end()) return nullptr;
  const auto e = t->second.find(id);
  return e == t->second.end() ? nullptr : &e->second;
}

Element& Store::Get(const std::string& resource, long long id) {
  // The index operator adds an empty table when the resource has none yet. A missing element is a
  // 404 without any error entry.
  auto& table = tables_[resource];
  const auto e = table.find(id);
  if (e == table.end()) throw ShopFailure(404, {});
  return e->second;
}

// The elements come in ascending id order, which decides the default language and the order of
// derived rows. The pointers lead into the table, so do not keep them across a removal or a
// reload.
std::vector<const Element*> Store::List(const std::string& resource) const {
  std::vector<const Element*> out;
  const auto t = tables_.find(resource);
  if (t != tables_.end())
    for (const auto& [id, e] : t->second) out.push_back(&e);
  return out;
}

std::vector<long long> Store::LanguageIds() const {
  std::vector<long long> ids;
  for (const Element* e : List("languages")) ids.push_back(e->id);
  // The list is never empty, so callers take front() as the default language without a check.
  if (ids.empty()) ids.push_back(1);
  return ids;
}

// The first match in id order wins, and 0 means that the product has no default combination.
// Reading with at() relies on every stored element having all its single-language fields, which
// Fill, Insert and FromJson see to.
long long Store::DefaultCombination(long long productId) const {
  for (const Element* c : List("combinations")) {
    if (IdOf(c->values.at("id_product")) != productId) continue;
    if (c->values.at("default_on") == "1") return c->id;
  }
  return 0;
}

long long Store::CategoryDepth(long long categoryId) const {
  // Counts the steps up to a category whose id_parent is 0. With 3 under 2, 2 under 1 and 1 under
  // 0, category 3 has depth 2 and category 1 has depth 0. The set of seen ids ends the walk if the
  // parents form a circle.
  long long depth = 0;
  std::set<long long> seen;
  for (const Element* c = Find("categories", categoryId); c && seen.insert(c->id).second;) {
    const long long parent = IdOf(c->values.at("id_parent"));
    if (parent == 0) break;
    ++depth;
    c = Find("categories", parent);
  }
  return depth;
}

// Computed fields are worked out from the other tables at the moment of reading, so no write has
// to refresh them. A computed field without a case here falls through to the stored values and
// gives empty text if it is not there.
std::string Store::Value(const ResourceDef& r, const Element& e, const FieldDef& f) const {
  if (f.name == "id") return std::to_string(e.id);
  if (f.computed) {
    if (r.name == "products") {
      if (f.name == "manufacturer_name") {
        const Element* m = Find("manufacturers", IdOf(e.values.at("id_manufacturer")));
        return m ? m->values.at("name") : "";
      }
      if (f.name == "quantity") {
        // The row with id_product_attribute 0 is the product's own stock. For a product with
        // combinations RecomputeProductStock writes their sum there, so nothing is added up here.
        for (const Element* s : List("stock_availables"))
          if (IdOf(s->values.at("id_product")) == e.id && s->values.at("id_product_attribute") == "0")
            return s->values.at("quantity");
        return "0";
      }
      if (f.name == "id_default_image") {
        for (const Image* img : ProductImages(e.id))
          if (img->cover) return std::to_string(img->id);
        return "";
      }
      if (f.name == "id_default_combination" || f.name == "cache_default_attribute")
        return std::to_string(DefaultCombination(e.id));
    }
    if (r.name == "categories") {
      if (f.name == "level_depth") return std::to_string(CategoryDepth(e.id));
      if (f.name == "nb_products_recursive") {
        std::set<long long> subtree{e.id};
        // Passes are repeated until one adds nothing, because a category may come before its
        // parent in id order. For category 5 with child 3 and grandchild 2, the first pass adds 3,
        // the second adds 2 and the third ends the loop. A circle of parents ends too, as no id is
        // inserted twice.
        for (bool grew = true; grew;) {
          grew = false;
          for (const Element* c : List("categories"))
            if (subtree.count(IdOf(c->values.at("id_parent"))) && subtree.insert(c->id).second) grew = true;
        }
        long long n = 0;
        for (const Element* p : List("products")) {
          const auto a = p->assocs.find("categories");
          if (a == p->assocs.end()) continue;
          // any_of counts a product once, even when it is in several categories of the subtree.
          if (std::any_of(a->second.begin(), a->second.end(),
                          [&](const AssocRow& row) { return subtree.count(IdOf(row.at("id"))) > 0; }))
            ++n;
        }
        return std::to_string(n);
      }
    }
    if (r.name == "manufacturers" && f.name == "link_rewrite") return Slug(e.values.at("name"));
  }
  const auto v = e.values.find(f.name);
  return v == e.values.end() ? "" : v->second;
}

// A language without a text gives empty text; there is no fallback to the default language.
std::string Store::Text(const Element& e, const FieldDef& f, long long language) const {
  const auto t = e.texts.find(f.name);
  if (t == e.texts.end()) return "";
  const auto l = t->second.find(language);
  return l == t->second.end() ? "" : l->second;
}

// A stored association is returned as it was written. The others are built from the elements that
// point back at this one, so both sides of a relation agree without any upkeep.
std::vector<AssocRow> Store::AssocRows(const ResourceDef& r, const Element& e, const AssocDef& a) const {
  if (a.stored) {
    const auto s = e.assocs.find(a.name);
    return s == e.assocs.end() ? std::vector<AssocRow>{} : s->second;
  }
  std::vector<AssocRow> rows;
  const auto byField = [&](const std::string& resource, const std::string& field) {
    for (const Element* x : List(resource))
      if (IdOf(x->values.at(field)) == e.id) rows.push_back({{"id", std::to_string(x->id)}});
  };
  if (r.name == "products") {
    if (a.name == "images") {
      for (const Image* img : ProductImages(e.id)) rows.push_back({{"id", std::to_string(img->id)}});
    } else if (a.name == "combinations") {
      byField("combinations", "id_product");
    } else if (a.name == "product_option_values") {
      // Combinations share values, so each value is listed once, in the order first met:
      // combinations with values 1, 3 and 1, 4 give 1, 3, 4.
      std::set<std::string> seen;
      for (const Element* c : List("combinations")) {
        if (IdOf(c->values.at("id_product")) != e.id) continue;
        const auto values = c->assocs.find("product_option_values");
        if (values == c->assocs.end()) continue;
        for (const AssocRow& v : values->second)
          if (seen.insert(v.at("id")).second) rows.push_back({{"id", v.at("id")}});
      }
    } else if (a.name == "stock_availables") {
      // The combination id goes with each row so that a client can tell the product's own stock
      // (0) from that of a combination.
      for (const Element* s : List("stock_availables"))
        if (IdOf(s->values.at("id_product")) == e.id)
          rows.push_back({{"id", std::to_string(s->id)},
                          {"id_product_attribute", s->values.at("id_product_attribute")}});
    }
  } else if (r.name == "categories") {
    if (a.name == "categories") {
      byField("categories", "id_parent");
    } else if (a.name == "products") {
      // Membership follows the products' stored categories association; id_category_default alone
      // does not list a product here.
      for (const Element* p : List("products")) {
        const auto c = p->assocs.find("categories");
        if (c == p->assocs.end()) continue;
        if (std::any_of(c->second.begin(), c->second.end(),
                        [&](const AssocRow& row) { return IdOf(row.at("id")) == e.id; }))
          rows.push_back({{"id", std::to_string(p->id)}});
      }
    }
  } else if (r.name == "product_options" && a.name == "product_option_values") {
    byField("product_option_values", "id_attribute_group");
  } else if (r.name == "manufacturers" && a.name == "addresses") {
    byField("addresses", "id_manufacturer");
  } else if (r.name == "orders" && a.name == "order_rows") {
    for (const Element* d : List("order_details")) {
      if (IdOf(d->values.at("id_order")) != e.id) continue;
      AssocRow row{{"id", std::to_string(d->id)}};
      // Except for id, each field defined for these rows must also be a field of order_details
      // under the same name, or at() throws.
      for (const AssocFieldDef& f : a.fields)
        if (f.name != "id") row[f.name] = d->values.at(f.name);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// ---------------------------------------------------------------- writes

long long Store::NextId(const std::string& resource) {
  // The next id is the highest of the counter, the last id in the table plus one, and 1. With the
  // counter at 4 and a last id of 9 it returns 10 and leaves the counter at 11. The table is
  // looked at because Insert can store a given id without touching the counter; the counter keeps
  // an id handed out here from returning after a removal.
  long long& next = nextIds_[resource];
  const auto& table = tables_[resource];
  if (!table.empty()) next = std::max(next, table.rbegin()->first + 1);
  next = std::max(next, 1LL);
  return next++;
}

// Serves both POST (creating) and PUT. The steps depend on their order: refusals about the
// presence of fields, gathering the raw values, URL names, validation, then normalisation and
// associations.
void Store::Fill(const ResourceDef& r, Element& e, const IncomingElement& in, bool creating) {
  // What the shop refuses while it reads the body, field by field.
  for (const FieldDef& f : r.fields) {
    // The id is not handled here: Create assigns it and Update takes it from the body.
    if (f.name == "id") continue;
    const bool present = in.fields.count(f.name) > 0;
    // A readOnly field is refused as soon as the body names it, even with its current value. One
    // marked readOnlyHint is accepted and ignored further down.
    if (present && f.readOnly)
      throw ShopFailure(400, {{93, "parameter \"" + f.name +
                                       "\" not writable. Please remove this attribute of this XML"}});
    // This holds for a PUT too, which must name every required field again. Required
    // multi-language fields are judged later, by their text in the default language.
    if (!present && f.required && !f.multiLanguage)
      throw ShopFailure(400, {{41, "parameter \"" + f.name + "\" required"}});
  }

  const std::vector<long long> languages = LanguageIds();
  // All work is done on this copy, which replaces e only in the last line. A refusal thrown on the
  // way therefore leaves a stored element as it was.
  Element next = e;
  for (const FieldDef& f : r.fields) {
    if (f.name == "id" || f.computed) continue;
    if (f.readOnlyHint) {  // kept by the shop, whatever the body says
      // The empty form is stored so that the field exists for later reads with at().
      if (creating) next.values[f.name] = Normalise(f.type, "");
      continue;
    }
    const auto it = in.fields.find(f.name);
    if (f.multiLanguage) {
      // A PUT replaces the whole element: a field it leaves out is emptied
      // in every language.
      auto& texts = next.texts[f.name];
      // When the body names the field but not this language, a PUT keeps the stored text and a
      // creation stores an empty one. Languages the shop does not have are ignored.
      for (long long lang : languages) {
        if (it != in.fields.end() && it->second.languages.count(lang))
          texts[lang] = it->second.languages.at(lang);
        else if (creating || it == in.fields.end())
          texts[lang] = "";
      }
      continue;
    }
    std::string value;
    if (it != in.fields.end()) {
      value = it->second.text;
    } else if (!creating && (f.name == "date_add" || f.name == "position_in_category")) {
      // These two fields keep their stored value when a PUT leaves them out. Any other writable
      // single-language field left out becomes empty and ends up in the zero form of its type.
      value = e.values.count(f.name) ? e.values.at(f.name) : "";
    }
    // A product's state sent empty (as the blank schema has it) is stored
    // as 0, a draft; only a state left out takes the default.
    const bool borrador = creating && r.name == "products" && f.name == "state" && it != in.fields.end();
    // Defaults apply to creations only; a PUT that empties a field does not bring its default
    // back.
    if (creating && value.empty() && !borrador) value = f.defaultValue;
    if (borrador && value.empty()) value = "0";
    next.values[f.name] = value;
  }

  // A creation makes its URL names URL-safe, and takes an empty one from
  // the element's name in that same language: a language left without a
  // name keeps an empty URL name.
  if (creating && r.field("link_rewrite") && r.field("link_rewrite")->multiLanguage && r.field("name") &&
      r.field("name")->multiLanguage) {
    auto& rewrites = next.texts["link_rewrite"];
    const auto& names = next.texts["name"];
    // This comes before validation, so the checks see the URL name that would be stored, not the
    // text as sent.
    for (long long lang : languages) {
      std::string& text = rewrites[lang];
      if (text.empty()) {
        const auto name = names.find(lang);
        text = name != names.end() ? name->second : "";
      }
      text = Slug(text);
    }
  }

  // Validation of what would be stored.
  for (const FieldDef& f : r.fields) {
    // Fields skipped here never took a value from the body, so there is nothing to validate.
    if (f.name == "id" || f.computed || f.readOnlyHint) continue;
    if (f.multiLanguage) {
      const auto& texts = next.texts[f.name];
      // A bad format is error 84 in a multi-language field and 85 in a single-language one. Empty
      // text is not checked for format.
      for (const auto& [lang, text] : texts)
        if (!text.empty() && !SatisfiesFormat(f.format, text))
          throw ShopFailure(400, {{84, FieldError(r, f.name, "is not valid")}});
      // Only the default language, the one with the lowest id, must have a text; the others may
      // stay empty.
      const auto byDefault = texts.find(languages.front());
      if (f.required && (byDefault == texts.end() || byDefault->second.empty()))
        throw ShopFailure(400, {{85, FieldError(r, f.name, "is empty for default language.")}});
      // Length is counted in characters, not bytes, so an accented letter counts once. A maxSize
      // of 0 means no limit.
      for (const auto& [lang, text] : texts)
        if (f.maxSize && static_cast<long long>(Utf8Length(text)) > f.maxSize)
          throw ShopFailure(400, {{85, FieldError(r, f.name, "length (" + std::to_string(Utf8Length(text)) +
                                                               ") must be between 0 and " +
                                                               std::to_string(f.maxSize) + ".")}});
      continue;
    }
    const std::string& v = next.values[f.name];
    // An optional field may be empty whatever its format; Normalise gives it the zero form of its
    // type later.
    if (v.empty()) {
      if (f.required) throw ShopFailure(400, {{85, FieldError(r, f.name, "is empty.")}});
      continue;
    }
    if (!SatisfiesFormat(f.format, v)) throw ShopFailure(400, {{85, FieldError(r, f.name, "is not valid.")}});
    if (f.maxSize && static_cast<long long>(Utf8Length(v)) > f.maxSize)
      throw ShopFailure(400, {{85, FieldError(r, f.name, "length (" + std::to_string(Utf8Length(v)) +
                                                           ") must be between 0 and " +
                                                           std::to_string(f.maxSize) + ".")}});
  }
  // A country that needs an identification number (Spain) refuses a
  // customer's address without its dni.
  if (r.name == "addresses" && IdOf(next.values["id_customer"]) != 0 && next.values["dni"].empty()) {
    // A country that is not found, or that has no such flag, does not lead to a refusal.
    const Element* country = Find("countries", IdOf(next.values["id_country"]));
    if (country && country->values.count("need_identification_number") &&
        country->values.at("need_identification_number") == "1")
      throw ShopFailure(400, {{85, "Property Address->dni is empty."}});
  }
  if (r.name == "products") {
    // Only a position the body names is judged. Sent empty or unreadable it counts as 0 and is
    // refused, while leaving it out passes.
    const auto p = in.fields.find("position_in_category");
    if (p != in.fields.end() && ParseInteger(p->second.text).value_or(0) <= 0)
      throw ShopFailure(500, {{134, "You cannot set 0 or a negative position, the minimum is 1."}});
  }

  // Normalising has to wait until here: done earlier, it would turn a malformed number into 0 and
  // an empty required field into a filled one, and validation would let both through.
  for (const FieldDef& f : r.fields)
    if (!f.multiLanguage && next.values.count(f.name)) next.values[f.name] = Normalise(f.type, next.values[f.name]);

  // Associations the body names replace the stored ones; the shop derives the others.
  for (const AssocDef& a : r.assocs) {
    const auto it = in.assocs.find(a.name);
    // Unlike a field, an association the body leaves out stays as stored on a PUT. One named
    // without rows is emptied.
    if (it == in.assocs.end()) continue;
    if (r.name == "products" && a.name == "combinations") {
      // A product body cannot create combinations. A row without an id only sets this mark, which
      // no later PUT clears and which makes Remove answer the product's deletion with an error.
      if (std::any_of(it->second.begin(), it->second.end(),
                      [](const AssocRow& row) { return !row.count("id") || row.at("id").empty(); }))
        next.phantomCombination = true;
      continue;
    }
    if (!a.stored) continue;
    std::vector<AssocRow> rows;
    for (const AssocRow& given : it->second) {
      AssocRow row;
      // Rows are rebuilt from the definition: names it does not know are dropped and missing ones
      // become empty. Every stored row therefore has all its writable fields, as readers using
      // at("id") expect.
      for (const AssocFieldDef& f : a.fields) {
        if (f.readOnly) continue;
        const auto v = given.find(f.name);
        row[f.name] = v == given.end() ? "" : v->second;
      }
      const bool withId = std::any_of(a.fields.begin(), a.fields.end(),
                                      [](const AssocFieldDef& f) { return f.name == "id"; });
      // A row without an id is dropped unless the association keeps such rows. In a kept row each
      // empty field becomes "0" and the others stay. withId is tested first because row["id"]
      // would add the field to a row that has none.
      if (withId && row["id"].empty()) {
        if (!a.keepEmptyIds) continue;
        for (auto& [name, value] : row)
          if (value.empty()) value = "0";
      }
      rows.push_back(std::move(row));
    }
    next.assocs[a.name] = std::move(rows);
  }
  e = std::move(next);
}

long long Store::Create(const ResourceDef& r, const IncomingElement& in) {
  Element e;
  Fill(r, e, in, true);
  // The id is taken only after Fill has accepted the body, so a refused creation uses up no
  // number.
  e.id = NextId(r.name);
  const std::string now = Now();
  // The zero form means that no date was given. A date_add from the body is kept, while date_upd
  // is always set to the present.
  if (r.field("date_add") && e.values["date_add"] == kZeroDateTime) e.values["date_add"] = now;
  if (r.field("date_upd")) e.values["date_upd"] = now;
  // The element must be in its table before AfterCreate runs, because the counts and sums made
  // there read the tables. From here on only the stored element counts, as e has been moved from.
  Element& stored = tables_[r.name][e.id] = std::move(e);
  AfterCreate(r, stored, in);
  return stored.id;
}

long long Store::Update(const ResourceDef& r, long long id, const IncomingElement& in) {
  // Both ids must exist: a PUT addressed to 5 with id 7 in the body is refused if either is
  // missing, and otherwise changes 7 and leaves 5 alone.
  const auto t = tables_.find(r.name);
  if (t == tables_.end() || !t->second.count(id)) throw ShopFailure(404, {{92, "Invalid ID"}});
  const auto bodyId = in.fields.find("id");
  if (bodyId == in.fields.end() || bodyId->second.text.empty())
    throw ShopFailure(400, {{90, "id is required when modifying a resource"}});
  // The id the body carries decides which element changes, whatever the
  // address said.
  const auto target = ParseInteger(bodyId->second.text);
  if (!target || *target <= 0) throw ShopFailure(400, {{89, "id is invalid when modifying a resource"}});
  if (!t->second.count(*target)) throw ShopFailure(404, {{92, "Invalid ID"}});
  id = *target;
  Element& e = t->second.at(id);
  // The date is set only after Fill has accepted the body, so a refused update does not look like
  // a change.
  Fill(r, e, in, false);
  if (r.field("date_upd")) e.values["date_upd"] = Now();
  AfterUpdate(r, e);
  // A product's id_default_image is written through the shop's setter: an
  // image of the product becomes its cover. (What the shop does with an
  // empty value or another product's image is left as it stands.)
  if (r.name == "products") {
    // Fill skips id_default_image because it is computed, so the cover is handled here. SetCover
    // ignores an image that is not this product's.
    const auto cover = in.fields.find("id_default_image");
    if (cover != in.fields.end()) {
      const auto image = ParseInteger(cover->second.text);
      if (image && *image > 0) SetCover(id, *image);
    }
  }
  // This is the id of the element that was changed, which can differ from the one passed in.
  return id;
}

void Store::AfterCreate(const ResourceDef& r, Element& e, const IncomingElement& in) {
  // The body is asked, not the stored element: Normalise has already given a missing position the
  // form of a number, which looks the same as one that was sent.
  const auto rawEmpty = [&](const std::string& field) {
    const auto it = in.fields.find(field);
    return it == in.fields.end() || it->second.text.empty();
  };
  // The new element is already in its table and is left out of the count, so positions start at 0:
  // the third value of a group gets 2.
  const auto countWhere = [&](const std::string& resource, const std::string& field, const std::string& value) {
    long long n = 0;
    for (const Element* x : List(resource))
      if (x->id != e.id && x->values.at(field) == value) ++n;
    return n;
  };
  if (r.name == "products") {
    if (rawEmpty("position_in_category")) {
      // Product positions start at 1. With four other products in the default category the new one
      // gets 5.
      long long n = 0;
      const long long category = IdOf(e.values["id_category_default"]);
      for (const Element* p : List("products")) {
        if (p->id == e.id) continue;
        const auto c = p->assocs.find("categories");
        if (c != p->assocs.end() && std::any_of(c->second.begin(), c->second.end(), [&](const AssocRow& row) {
              return IdOf(row.at("id")) == category;
            }))
          ++n;
      }
      e.values["position_in_category"] = std::to_string(n + 1);
    }
    // Each created product needs this row: Value reads the quantity from it and
    // RecomputeProductStock writes the sum into it.
    Insert("stock_availables", {{"id_product", std::to_string(e.id)}, {"id_product_attribute", "0"},
                                {"id_shop", "1"}, {"id_shop_group", "0"}, {"quantity", "0"},
                                {"depends_on_stock", "0"}, {"out_of_stock", "2"}});
  } else if (r.name == "combinations") {
    Insert("stock_availables", {{"id_product", e.values["id_product"]}, {"id_product_attribute", std::to_string(e.id)},
                                {"id_shop", "1"}, {"id_shop_group", "0"}, {"quantity", "0"},
                                {"depends_on_stock", "0"}, {"out_of_stock", "2"}});
    ClearOtherDefaults(e);
    // The new combination's stock row must exist before this sum. A product with 10 in stock drops
    // to 0 when it gets its first combination, since from then on only the stock of combinations
    // counts.
    RecomputeProductStock(IdOf(e.values["id_product"]));
  } else if (r.name == "product_options") {
    // The list already contains the new option, hence the minus one; the first option gets
    // position 0.
    if (rawEmpty("position")) e.values["position"] = std::to_string(List("product_options").size() - 1);
  } else if (r.name == "product_option_values") {
    if (rawEmpty("position"))
      e.values["position"] =
          std::to_string(countWhere("product_option_values", "id_attribute_group", e.values["id_attribute_group"]));
  } else if (r.name == "categories") {
    if (rawEmpty("position"))
      e.values["position"] = std::to_string(countWhere("categories", "id_parent", e.values["id_parent"]));
  } else if (r.name == "customers") {
    // Both fields are set by the shop whatever the body says. The password is hashed only now,
    // after Fill has validated it as the client sent it.
    e.values["secure_key"] = RandomHex(32);
    e.values["last_passwd_gen"] = Now();
    if (!LooksHashed(e.values["passwd"])) e.values["passwd"] = HashPassword(e.values["passwd"]);
  } else if (r.name == "orders") {
    if (e.values["reference"].empty()) e.values["reference"] = RandomReference();
    if (e.values["secure_key"].empty()) e.values["secure_key"] = RandomHex(32);
    // An order made of a cart takes its rows and totals from it; otherwise
    // from the rows the body names.
    const Element* cart = Find("carts", IdOf(e.values["id_cart"]));
    // A missing cart or one without rows does not count. The order then gets its lines from the
    // body's order_rows, if any, and keeps the totals it was given.
    const bool fromCart = cart && cart->assocs.count("cart_rows") && !cart->assocs.at("cart_rows").empty();
    if (fromCart) {
      OrderFromCart(e, *cart);
    } else {
      const auto rows = in.assocs.find("order_rows");
      if (rows != in.assocs.end()) CreateOrderRows(e, rows->second);
    }
  } else if (r.name == "stock_availables") {
    RecomputeProductStock(IdOf(e.values["id_product"]));
  }
}

void Store::AfterUpdate(const ResourceDef& r, Element& e) {
  if (r.name == "combinations") {
    ClearOtherDefaults(e);
  } else if (r.name == "stock_availables") {
    // Only the stock of a combination changes the sum. A quantity written to the product's own row
    // stays until the next recount.
    if (e.values["id_product_attribute"] != "0") RecomputeProductStock(IdOf(e.values["id_product"]));
  } else if (r.name == "customers") {
    if (!LooksHashed(e.values["passwd"])) e.values["passwd"] = HashPassword(e.values["passwd"]);
  }
}

void Store::ClearOtherDefaults(const Element& combination) {
  // Runs after a combination is created or updated, so that making one the default takes the mark
  // from the product's others. A combination that is not the default changes nothing.
  if (combination.values.at("default_on") != "1") return;
  for (auto& [id, c] : tables_["combinations"])
    if (id != combination.id && c.values["id_product"] == combination.values.at("id_product"))
      c.values["default_on"] = "";
}

// A product with combinations shows the sum of their stock in its own row.
void Store::RecomputeProductStock(long long productId) {
  // Rows of 3 and 7 for two combinations set the product's own row to 10, whatever it held.
  // Without any combination row the flag stays false and the product keeps its own quantity.
  Element* total = nullptr;
  long long sum = 0;
  bool any = false;
  for (auto& [id, s] : tables_["stock_availables"]) {
    if (IdOf(s.values["id_product"]) != productId) continue;
    if (s.values["id_product_attribute"] == "0") {
      total = &s;
    } else {
      sum += IdOf(s.values["quantity"]);
      any = true;
    }
  }
  if (total && any) total->values["quantity"] = std::to_string(sum);
}

void Store::CreateOrderRows(const Element& order, const std::vector<AssocRow>& rows) {
  for (const AssocRow& row : rows) {
    // A field that is missing or unreadable reads as 0; a product_attribute_id of 0 means the
    // product without a combination.
    const auto get = [&](const char* name) {
      const auto it = row.find(name);
      return it == row.end() ? 0LL : IdOf(it->second);
    };
    Insert("order_details",
           OrderDetailValues(*this, order.id, get("product_id"), get("product_attribute_id"), get("product_quantity")));
  }
}

// Works out the fields of one order line without storing anything. Prices are those before any
// specific price; OrderFromCart overwrites the unit prices and totals with the reduced ones. A
// product that does not exist gives a line with an empty name and a price of 0.
std::map<std::string, std::string> OrderDetailValues(const Store& store, long long orderId, long long productId,
                                                     long long combinationId, long long quantity) {
  const ResourceDef& products = *FindResource("products");
  const long long language = store.LanguageIds().front();
  const Element* product = store.Find("products", productId);
  const Element* combination = combinationId ? store.Find("combinations", combinationId) : nullptr;
  double unit = product ? ParseNumber(product->values.at("price")).value_or(0) : 0;
  std::string name = product ? store.Text(*product, *products.field("name"), language) : "";
  std::string reference = product ? product->values.at("reference") : "";
  const double rate = product ? TaxRateOfGroup(store, IdOf(product->values.at("id_tax_rules_group"))) : 0;
  if (combination) {
    // The combination's price is added to the product's, it does not replace it: 20.00 and 2.50
    // give 22.50. Its reference, on the other hand, replaces the product's unless it is empty.
    unit += ParseNumber(combination->values.at("price")).value_or(0);
    if (!combination->values.at("reference").empty()) reference = combination->values.at("reference");
    std::string attributes;
    const auto values = combination->assocs.find("product_option_values");
    if (values != combination->assocs.end()) {
      // Builds a name such as "T-shirt - Size : S, Colour : White" in the default language. Values
      // whose element or option no longer exists are left out.
      for (const AssocRow& v : values->second) {
        const Element* value = store.Find("product_option_values", IdOf(v.at("id")));
        const Element* option = value ? store.Find("product_options", IdOf(value->values.at("id_attribute_group"))) : nullptr;
        if (!option) continue;
        attributes += (attributes.empty() ? "" : ", ") +
                      store.Text(*option, *FindResource("product_options")->field("public_name"), language) + " : " +
                      store.Text(*value, *FindResource("product_option_values")->field("name"), language);
      }
    }
    if (!attributes.empty()) name += " - " + attributes;
  }
  const double unitIncl = unit * (1 + rate / 100);
  const double count = static_cast<double>(quantity);
  const auto money = [](double v) { return FormatFixed(v, 6); };
  // Line totals are rounded to the cent, unit prices are not. Three pieces at 9.99 with 21% tax
  // have a unit price of 12.0879 and a total of 36.2637, stored as 36.260000.
  const auto cents = [](double v) { return std::round(v * 100.0) / 100.0; };
  return {{"id_order", std::to_string(orderId)},
          {"product_id", std::to_string(productId)},
          {"product_attribute_id", std::to_string(combinationId)},
          {"id_shop", "1"},
          {"product_name", name},
          {"product_quantity", std::to_string(quantity)},
          {"product_quantity_in_stock", std::to_string(quantity)},
          {"product_price", money(unit)},
          {"product_reference", reference},
          {"product_weight", product ? product->values.at("weight") : "0"},
          {"id_tax_rules_group", product ? product->values.at("id_tax_rules_group") : "0"},
          {"unit_price_tax_incl", money(unitIncl)},
          {"unit_price_tax_excl", money(unit)},
          {"total_price_tax_incl", money(cents(unitIncl * count))},
          {"total_price_tax_excl", money(cents(unit * count))},
          {"original_product_price", money(unit)},
          {"original_wholesale_price", product ? product->values.at("wholesale_price") : "0"}};
}

double TaxRateOfGroup(const Store& store, long long groupId) {
  const Element* group = store.Find("tax_rule_groups", groupId);
  if (!group) return 0;
  const std::string& groupName = group->values.at("name");
  // The rate is read from the group's name: in "IVA (21%)" the bracket is at 4 and the percent
  // sign at 7, so the two characters from 5 are taken. Renaming a group thus changes its tax, and
  // a name without this form means 0%. The order of the two signs is checked because the length
  // would otherwise wrap around.
  const size_t open = groupName.rfind('('), percent = groupName.rfind('%');
  if (open == std::string::npos || percent == std::string::npos || percent <= open) return 0;
  return ParseNumber(groupName.substr(open + 1, percent - open - 1)).value_or(0);
}

// The unit price without tax after the product's specific prices: the best
// one that applies to the product (or its combination), the quantity, the
// cart and its customer, and now (from and to hold it, the zero date
// "0000-00-00 00:00:00" or an empty one setting no limit, as the shop
// reads them); a fixed price of -1 keeps the price before reductions; an
// amount with tax is taken off net of the rate.
double Store::UnitPriceAfterReductions(long long productId, long long combinationId, long long quantity,
                                       double before, double rate, const Element& cart) const {
  // Starting from the price before reductions means that a specific price can only lower it; a
  // higher fixed price has no effect.
  double best = before;
  const std::string now = Now();
  const auto noLimit = [](const std::string& date) { return date.empty() || date.rfind("0000-00-00", 0) == 0; };
  for (const Element* sp : List("specific_prices")) {
    const auto get = [&](const char* f) { return sp->values.count(f) ? sp->values.at(f) : std::string(); };
    if (IdOf(get("id_product")) != productId) continue;
    // Dates of one format ("YYYY-MM-DD HH:MM:SS") compare as their texts.
    if (!noLimit(get("from")) && get("from") > now) continue;
    if (!noLimit(get("to")) && get("to") < now) continue;
    // A 0 in the combination, cart or customer field sets no limit. from_quantity is compared with
    // this row's quantity alone, not with the product's total in the cart.
    const long long attribute = IdOf(get("id_product_attribute"));
    if (attribute != 0 && attribute != combinationId) continue;
    if (IdOf(get("from_quantity")) > quantity) continue;
    const long long spCart = IdOf(get("id_cart")), spCustomer = IdOf(get("id_customer"));
    if (spCart != 0 && spCart != cart.id) continue;
    if (spCustomer != 0 && spCustomer != IdOf(cart.values.at("id_customer"))) continue;
    // A missing or unreadable price counts as -1, so the price before reductions is kept.
    const double fixed = ParseNumber(get("price")).value_or(-1);
    double price = fixed < 0 ? before : fixed;
    const double reduction = ParseNumber(get("reduction")).value_or(0);
    if (get("reduction_type") == "percentage") {
      // A percentage is stored as a fraction: 0.2 takes 50.00 down to 40.00.
      price *= 1 - reduction;
    } else {
      // With tax at 21%, a reduction of 12.10 including tax takes 10.00 off the net price.
      price -= get("reduction_tax") == "1" ? reduction / (1 + rate / 100) : reduction;
    }
    // The lowest price wins; reductions are not added together. No price falls below 0.
    best = std::min(best, std::max(price, 0.0));
  }
  return best;
}

// The order a shop makes of a cart, as PrestaShop 8 does it with rounding
// on the total (round_type 3): each row at the product's price before
// reductions (product_price) and after them (unit prices, unrounded), the
// carrier of the cart's delivery_option ({"<address>":"<carrier>,"}), the
// cart rules without code that apply by themselves, and every total rounded
// to the cent once: the tax of each rate worked out on the sum of its
// bases, never row by row.
void Store::OrderFromCart(Element& order, const Element& cart) {
  // Rows are grouped by rate because tax is worked out on sums. Three rows of 0.99 at 21% rounded
  // one by one would give 3 x 1.20 = 3.60; the sum 2.97 x 1.21 = 3.5937 gives 3.59.
  std::map<double, double> bases;  // tax rate -> sum of the rows' bases
  for (const AssocRow& row : cart.assocs.at("cart_rows")) {
    const auto get = [&](const char* f) { return row.count(f) ? IdOf(row.at(f)) : 0LL; };
    const long long productId = get("id_product"), combinationId = get("id_product_attribute"),
                    quantity = get("quantity");
    auto values = OrderDetailValues(*this, order.id, productId, combinationId, quantity);
    const Element* product = Find("products", productId);
    const double rate = product ? TaxRateOfGroup(*this, IdOf(product->values.at("id_tax_rules_group"))) : 0;
    // This price already includes the combination's part. product_price itself is never
    // overwritten, so the line keeps the price before reductions.
    const double before = ParseNumber(values["product_price"]).value_or(0);
    const double unit = UnitPriceAfterReductions(productId, combinationId, quantity, before, rate, cart);
    const double count = static_cast<double>(quantity);
    // These replace the figures from OrderDetailValues, whose totals are rounded to the cent; here
    // six decimals are kept.
    values["unit_price_tax_excl"] = FormatFixed(unit, 6);
    values["unit_price_tax_incl"] = FormatFixed(unit * (1 + rate / 100), 6);
    values["total_price_tax_excl"] = FormatFixed(unit * count, 6);
    values["total_price_tax_incl"] = FormatFixed(unit * count * (1 + rate / 100), 6);
    values["reduction_amount_tax_excl"] = FormatFixed(before - unit, 6);
    values["reduction_amount_tax_incl"] = FormatFixed((before - unit) * (1 + rate / 100), 6);
    // Insert throws on a name the resource does not define, so every key set above must be a field
    // of order_details.
    Insert("order_details", values);
    bases[rate] += unit * count;
  }
  double productsExcl = 0, productsIncl = 0;
  for (const auto& [rate, base] : bases) {
    productsExcl += base;
    productsIncl += base * (1 + rate / 100);
  }
  const auto cents = [](double v) { return std::round(v * 100.0) / 100.0; };

  // The carrier the customer chose for the delivery address.
  long long carrierId = IdOf(cart.values.at("id_carrier"));
  const std::string option = cart.values.count("delivery_option") ? cart.values.at("delivery_option") : "";
  // For {"7":"3,"} the first digit after the colon starts at 6 and the run ends at 7, which gives
  // carrier 3 in place of the cart's id_carrier. Only the first address is read. Without a colon
  // or a digit after it, id_carrier stands.
  const size_t colon = option.find(':');
  if (colon != std::string::npos) {
    const size_t start = option.find_first_of("0123456789", colon);
    if (start != std::string::npos) carrierId = IdOf(option.substr(start, option.find_first_not_of("0123456789", start) - start));
  }
  const Element* carrier = Find("carriers", carrierId);
  // A carrier that cannot be found ships for free, like one marked is_free.
  const bool free = !carrier || carrier->values.at("is_free") == "1";
  const double carrierRate = carrier ? TaxRateOfGroup(*this, IdOf(carrier->values.at("id_tax_rules_group"))) : 0;
  // Every carrier that is not free costs a flat 5.00 without tax, whatever the weight or
  // destination; at 21% that is 6.05 with tax.
  double shippingExcl = free ? 0 : 5.0;
  double shippingIncl = cents(shippingExcl * (1 + carrierRate / 100));

  // Cart rules without a code apply by themselves.
  double discountExcl = 0, discountIncl = 0;
  for (const Element* rule : List("cart_rules")) {
    const auto get = [&](const char* f) { return rule->values.count(f) ? rule->values.at(f) : std::string(); };
    if (get("active") != "1" || !get("code").empty()) continue;
    const long long customer = IdOf(get("id_customer"));
    if (customer != 0 && customer != IdOf(cart.values.at("id_customer"))) continue;
    // The minimum is compared with the products' sum including tax, after specific prices but
    // before discounts and shipping.
    if (ParseNumber(get("minimum_amount")).value_or(0) > productsIncl) continue;
    const double percent = ParseNumber(get("reduction_percent")).value_or(0);
    const double amount = ParseNumber(get("reduction_amount")).value_or(0);
    if (percent > 0) {
      // Each percentage is taken from the full sum, not from what an earlier rule left: 10% and
      // 20% on 100.00 take off 30.00.
      discountExcl += productsExcl * percent / 100;
      discountIncl += productsIncl * percent / 100;
    } else if (amount > 0 && productsExcl > 0) {
      // The share is the basket's average tax factor, used to convert an amount between its forms
      // with and without tax: at 1.21, 12.10 with tax is 10.00 without. The test for productsExcl
      // above 0 prevents a division by zero.
      const double share = productsIncl / productsExcl;
      discountExcl += get("reduction_tax") == "1" ? amount / share : amount;
      discountIncl += get("reduction_tax") == "1" ? amount : amount * share;
    }
    // Free shipping is booked as a discount of the same size, so total_shipping still shows the
    // full cost.
    if (get("free_shipping") == "1") {
      discountExcl += shippingExcl;
      discountIncl += shippingIncl;
    }
  }

  const auto money = [](double v) { return FormatFixed(v, 6); };
  // With 21% tax, products of 100.00 (121.00), a discount of 10.00 (12.10) and shipping of 5.00
  // (6.05), the order comes to 95.00 without tax and 114.95 with it.
  const double paidExcl = cents(productsExcl - discountExcl + shippingExcl);
  const double paidIncl = cents(productsIncl - discountIncl + shippingIncl);
  order.values["id_carrier"] = std::to_string(carrierId);
  order.values["total_products"] = money(cents(productsExcl));
  order.values["total_products_wt"] = money(cents(productsIncl));
  order.values["total_discounts"] = money(cents(discountIncl));
  order.values["total_discounts_tax_incl"] = money(cents(discountIncl));
  order.values["total_discounts_tax_excl"] = money(cents(discountExcl));
  order.values["total_shipping"] = money(shippingIncl);
  order.values["total_shipping_tax_incl"] = money(shippingIncl);
  order.values["total_shipping_tax_excl"] = money(shippingExcl);
  order.values["carrier_tax_rate"] = FormatFixed(free ? 0 : carrierRate, 3);
  order.values["total_paid"] = money(paidIncl);
  order.values["total_paid_tax_incl"] = money(paidIncl);
  order.values["total_paid_tax_excl"] = money(paidExcl);
  order.values["round_mode"] = "2";
  order.values["round_type"] = "3";
  if (cart.values.count("gift") && cart.values.at("gift") == "1")
    order.values["gift_message"] = cart.values.at("gift_message");
}

// Creates an order directly, without the checks of Fill or the steps of AfterCreate, so reference
// and secure_key stay as given. cartId overrides any id_cart among the values, and an id of 0
// takes the next free one. The cart must have a cart_rows association, because OrderFromCart reads
// it with at().
long long Store::PlaceOrder(long long cartId, const std::map<std::string, std::string>& values, long long id) {
  const Element* cart = Find("carts", cartId);
  if (!cart) throw ShopFailure(400, {{85, "Property Order->id_cart is not valid."}});
  std::map<std::string, std::string> all = values;
  all["id_cart"] = std::to_string(cartId);
  const long long orderId = Insert("orders", all, id);
  OrderFromCart(Get("orders", orderId), *cart);
  return orderId;
}

void Store::Remove(const ResourceDef& r, long long id) {
  // A removal of an element that does not exist names the id in an error.
  const auto table = tables_.find(r.name);
  if (table == tables_.end() || !table->second.count(id))
    throw ShopFailure(404, {{87, "Id(s) not exists: " + std::to_string(id)}});
  // A copy is taken because the steps after the erase still need the element's values and its
  // mark.
  const Element removed = Get(r.name, id);
  tables_[r.name].erase(id);
  // erase returns the following element; advancing an iterator to an erased one would be invalid.
  const auto eraseWhere = [&](const std::string& resource, const std::string& field, long long value) {
    auto& table = tables_[resource];
    for (auto it = table.begin(); it != table.end();)
      it = IdOf(it->second.values[field]) == value ? table.erase(it) : std::next(it);
  };
  if (r.name == "products") {
    // Dependent rows are erased straight from their tables, not through Remove, so no stock is
    // recounted for a product that is going away. Order lines naming the product stay.
    eraseWhere("combinations", "id_product", id);
    eraseWhere("stock_availables", "id_product", id);
    eraseWhere("specific_prices", "id_product", id);
    for (auto it = images_.begin(); it != images_.end();)
      it = it->second.productId == id ? images_.erase(it) : std::next(it);
    // Thrown last: by now the product and its rows are gone, and the client gets error 88 for a
    // removal that did take place.
    if (removed.phantomCombination) throw ShopFailure(500, {{88, "Id(s) wasn't deleted: " + std::to_string(id)}});
  } else if (r.name == "combinations") {
    // The stock row goes first, so that the recount no longer includes it.
    eraseWhere("stock_availables", "id_product_attribute", id);
    RecomputeProductStock(IdOf(removed.values.at("id_product")));
  } else if (r.name == "product_options") {
    // Combinations may go on naming the erased values; OrderDetailValues passes over those it
    // cannot find.
    eraseWhere("product_option_values", "id_attribute_group", id);
  } else if (r.name == "orders") {
    eraseWhere("order_details", "id_order", id);
  }
}

// ---------------------------------------------------------------- images

std::vector<const Image*> Store::ProductImages(long long productId) const {
  // Images with equal positions stay in id order, because the sort is stable. AddImage relies on
  // the last one having the highest position.
  std::vector<const Image*> out;
  for (const auto& [id, img] : images_)
    if (img.productId == productId) out.push_back(&img);
  std::stable_sort(out.begin(), out.end(), [](const Image* a, const Image* b) { return a->position < b->position; });
  return out;
}

const Image* Store::FindImage(long long productId, long long imageId) const {
  const auto it = images_.find(imageId);
  // An image that belongs to another product is treated as missing.
  return it == images_.end() || it->second.productId != productId ? nullptr : &it->second;
}

std::vector<long long> Store::ProductsWithImages() const {
  // The set lists each product once, in ascending order.
  std::set<long long> ids;
  for (const auto& [id, img] : images_) ids.insert(img.productId);
  return {ids.begin(), ids.end()};
}

// Does not check that the product exists; that is up to the caller. The returned reference leads
// into the map and is good until the image is removed or the state is replaced.
const Image& Store::AddImage(long long productId, std::string bytes, std::string contentType, bool broken) {
  Image img;
  img.id = nextImageId_++;
  img.productId = productId;
  const auto existing = ProductImages(productId);
  // Counts on from the last position, not from the number of images: after 1 and 3 comes 4.
  img.position = existing.empty() ? 1 : existing.back()->position + 1;
  // The cover goes to the first image of a product, or to the next one added after the cover was
  // removed.
  img.cover = std::none_of(existing.begin(), existing.end(), [](const Image* i) { return i->cover; });
  img.bytes = std::move(bytes);
  img.contentType = std::move(contentType);
  img.broken = broken;
  return images_[img.id] = std::move(img);
}

void Store::RemoveImage(long long productId, long long imageId) {
  const Image* img = FindImage(productId, imageId);
  if (!img) throw ShopFailure(400, {{57, "This image id does not exist"}});
  // The shop chooses no new cover: a product whose cover is deleted keeps
  // its other images without one until a cover is set (a PUT of the
  // product's id_default_image, or the next upload, which becomes the cover
  // of a product without one).
  images_.erase(imageId);
}

void Store::SetCover(long long productId, long long imageId) {
  // Without this test an image id from elsewhere would match none of the product's images, and the
  // loop would take the cover away from all of them.
  if (!FindImage(productId, imageId)) return;
  for (auto& [id, img] : images_)
    if (img.productId == productId) img.cover = id == imageId;
}

// ---------------------------------------------------------------- direct access

void Store::SetValue(const std::string& resource, long long id, const std::string& field, const std::string& value,
                     long long language) {
  // Writes one field without validation and without touching date_upd. Misuse of the names throws
  // std::invalid_argument, a missing element the 404 of Get.
  const ResourceDef* r = FindResource(resource);
  if (!r) throw std::invalid_argument("unknown resource " + resource);
  const FieldDef* f = r->field(field);
  if (!f || f->name == "id" || f->computed) throw std::invalid_argument("field " + field + " cannot be set");
  Element& e = Get(resource, id);
  // A language of 0 means the default one. Multi-language text is stored as given, other values in
  // their normal form.
  if (f->multiLanguage) e.texts[field][language ? language : LanguageIds().front()] = value;
  else e.values[field] = Normalise(f->type, value);
  // Keeps the product's own row equal to the sum of its combinations, as AfterUpdate does for a
  // PUT.
  if (resource == "stock_availables" && field == "quantity" && e.values["id_product_attribute"] != "0")
    RecomputeProductStock(IdOf(e.values["id_product"]));
}

// Stores an element without the checks of Fill or the steps of AfterCreate: a product inserted
// this way gets no stock row unless the caller adds one. A given id replaces an element that
// already has it, and 0 takes the next free one.
long long Store::Insert(const std::string& resource, const std::map<std::string, std::string>& values, long long id) {
  const ResourceDef* r = FindResource(resource);
  if (!r) throw std::invalid_argument("unknown resource " + resource);
  for (const auto& [key, value] : values) {
    // Text for a language has a key such as "name@2", which is cut at the '@' to look up the
    // field. All keys are checked before anything is stored or an id is used.
    const FieldDef* f = r->field(key.substr(0, key.find('@')));
    if (!f || f->name == "id" || f->computed)
      throw std::invalid_argument(resource + " has no field " + key);
  }
  Element e;
  e.id = id ? id : NextId(resource);
  const long long newId = e.id;
  // Texts are created only for the languages present now, so languages should be inserted before
  // elements with texts.
  const std::vector<long long> languages = LanguageIds();
  for (const FieldDef& f : r->fields) {
    if (f.name == "id" || f.computed) continue;
    if (f.multiLanguage) {
      for (long long lang : languages) {
        // A multi-language field is read only under its key with a language; a language without
        // one gets empty text.
        const auto v = values.find(f.name + "@" + std::to_string(lang));
        e.texts[f.name][lang] = v == values.end() ? "" : v->second;
      }
      continue;
    }
    const auto v = values.find(f.name);
    std::string value = v == values.end() ? "" : v->second;
    if (value.empty()) value = f.defaultValue;
    // This must come before Normalise, which would turn the empty date into the zero date.
    if (value.empty() && (f.name == "date_add" || f.name == "date_upd")) value = Now();
    e.values[f.name] = Normalise(f.type, value);
  }
  tables_[resource][newId] = std::move(e);
  return newId;
}

void Store::SetAssoc(const std::string& resource, long long id, const std::string& assoc, std::vector<AssocRow> rows) {
  // The rows are stored exactly as given, without the filtering Fill does, so they must have the
  // fields that readers take with at(), such as "id".
  Get(resource, id).assocs[assoc] = std::move(rows);
}

// ---------------------------------------------------------------- persistence

std::string Store::ToJson() const {
  // Writes everything FromJson needs to rebuild the state, including the counters, so that ids
  // already handed out are not used again after a reload.
  nlohmann::json doc;
  doc["next_ids"] = nextIds_;
  doc["next_image_id"] = nextImageId_;
  auto& tables = doc["tables"] = nlohmann::json::object();
  for (const auto& [name, table] : tables_) {
    auto& list = tables[name] = nlohmann::json::array();
    for (const auto& [id, e] : table) {
      nlohmann::json item;
      item["id"] = id;
      item["values"] = e.values;
      // Starting with an object makes an element without texts write {} and not null. Language ids
      // become strings because JSON keys must be strings; FromJson turns them back into numbers.
      nlohmann::json texts = nlohmann::json::object();
      for (const auto& [field, byLang] : e.texts)
        for (const auto& [lang, text] : byLang) texts[field][std::to_string(lang)] = text;
      item["texts"] = texts;
      item["assocs"] = e.assocs;
      if (e.phantomCombination) item["phantom_combination"] = true;
      list.push_back(std::move(item));
    }
  }
  // Image bytes are written as Base64 because a JSON string must be valid UTF-8, which picture
  // data is not.
  auto& images = doc["images"] = nlohmann::json::array();
  for (const auto& [id, img] : images_)
    images.push_back({{"id", img.id},
                      {"id_product", img.productId},
                      {"position", img.position},
                      {"cover", img.cover},
                      {"broken", img.broken},
                      {"content_type", img.contentType},
                      {"data", Base64Encode(img.bytes)}});
  return doc.dump(1);
}

void Store::FromJson(const std::string& json) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("shop state is not valid JSON: ") + e.what());
  }
  try {
    // Tables and images are first read into locals, so an error while reading them leaves the
    // present state in place.
    decltype(tables_) tables;
    for (const auto& [name, list] : doc.at("tables").items()) {
      const ResourceDef* r = FindResource(name);
      if (!r) throw std::runtime_error("unknown resource " + name);
      auto& table = tables[name];
      for (const auto& item : list) {
        Element e;
        e.id = item.at("id").get<long long>();
        // Fields the file lacks take their empty form, so every field is present.
        for (const FieldDef& f : r->fields)
          if (!f.multiLanguage && f.name != "id" && !f.computed) e.values[f.name] = Normalise(f.type, "");
        // Values are taken as written, without Normalise, so a file edited by hand must use the
        // stored forms, such as "1" for true.
        for (const auto& [field, value] : item.at("values").items()) e.values[field] = value.get<std::string>();
        for (const auto& [field, byLang] : item.at("texts").items())
          for (const auto& [lang, text] : byLang.items()) e.texts[field][std::stoll(lang)] = text.get<std::string>();
        e.assocs = item.at("assocs").get<std::map<std::string, std::vector<AssocRow>>>();
        // ToJson writes this key only when the mark is set, so its absence means false.
        e.phantomCombination = item.value("phantom_combination", false);
        table[e.id] = std::move(e);
      }
    }
    decltype(images_) images;
    for (const auto& item : doc.at("images")) {
      Image img;
      img.id = item.at("id").get<long long>();
      img.productId = item.at("id_product").get<long long>();
      img.position = item.at("position").get<int>();
      img.cover = item.at("cover").get<bool>();
      img.broken = item.value("broken", false);
      img.contentType = item.at("content_type").get<std::string>();
      const auto bytes = Base64Decode(item.at("data").get<std::string>());
      if (!bytes) throw std::runtime_error("image data is not base64");
      img.bytes = *bytes;
      images[img.id] = std::move(img);
    }
    tables_ = std::move(tables);
    images_ = std::move(images);
    nextIds_ = doc.at("next_ids").get<std::map<std::string, long long>>();
    nextImageId_ = doc.at("next_image_id").get<long long>();
    // A counter in the file that is too low is raised: 3 with an image 8 present becomes 9. The
    // tables need no such step, as NextId looks at the last id each time.
    if (!images_.empty()) nextImageId_ = std::max(nextImageId_, images_.rbegin()->first + 1);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("shop state is not in the expected form: ") + e.what());
  }
}

}  // namespace qv::shop
