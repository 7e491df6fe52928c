// The resource catalogue of the shop stand-in: which webservice resources
// exist, their fields in the order the shop lists them, how each field's
// value is normalised when stored, which attributes the schema replies
// carry, and the associations that hang below an element.
#pragma once

#include <string>
#include <vector>

namespace qv::shop {

// How a stored value is normalised (the shop's database column types).
enum class FieldType {
  Text,      // kept as given
  Int,       // whole number, "0" when empty
  Dec6,      // decimal with six places ("0.000000")
  Dec3,      // decimal with three places
  Dec2,      // decimal with two places
  Bool,      // "0" or "1"
  NullBool,  // "1" or empty (a flag stored as NULL when off)
  Date,      // "YYYY-MM-DD", "0000-00-00" when empty
  DateTime,  // "YYYY-MM-DD HH:MM:SS", "0000-00-00 00:00:00" when empty
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Text;
  bool multiLanguage = false;
  bool required = false;
  bool readOnly = false;       // not writable; left out of the blank schema
  bool readOnlyHint = false;   // marked readOnly in the synopsis only
  bool notFilterable = false;  // marked notFilterable in replies
  bool computed = false;       // derived by the shop; ignored on writes
  std::string format;          // validation rule name, as the synopsis shows it
  long long maxSize = 0;       // 0: no limit
  std::string href;            // resource an id value links to ("" none; "@image" a product image)
  std::string defaultValue;    // taken on creation when the value is absent or empty
};

// A field of an association row (categories -> category -> id ...).
struct AssocFieldDef {
  std::string name;
  bool required = false;
  bool readOnly = false;
  std::string href;  // resource its value links to
};

struct AssocDef {
  std::string name;       // categories
  std::string nodeType;   // category
  std::string api;        // categories ("" for a virtual entity)
  bool virtualEntity = false;
  bool stored = false;    // written by clients; otherwise derived by the shop
  bool keepEmptyIds = false;  // a row posted with an empty id is stored as id 0
  std::vector<AssocFieldDef> fields;
};

struct ResourceDef {
  std::string name;         // products
  std::string element;      // product
  std::string className;    // Product (named in validation messages)
  std::string description;  // the API root's description
  std::vector<FieldDef> fields;  // "id" first
  std::vector<AssocDef> assocs;

  const FieldDef* field(const std::string& name) const;
  const AssocDef* assoc(const std::string& name) const;
};

// Every resource the stand-in serves (images are served apart), in the
// alphabetical order of the API root.
const std::vector<ResourceDef>& Resources();
const ResourceDef* FindResource(const std::string& name);

// Name of the resource whose element is called `element`.
const ResourceDef* FindResourceByElement(const std::string& element);

// The formats that the stand-in checks on writes, and the check itself:
// true when `value` (not empty) satisfies `format`, or when the format is
// not one the stand-in checks.
bool SatisfiesFormat(const std::string& format, const std::string& value);

}  // namespace qv::shop
