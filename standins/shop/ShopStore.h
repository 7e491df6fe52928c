// The in-memory state of the shop stand-in: the elements of every resource,
// the product images, and the rules the shop applies when elements are
// created, changed or removed (stock rows that follow products and
// combinations, derived fields, cascades, the shop's refusals).
//
// A Store is not thread-safe; the server serialises every use.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "standins/shop/ShopSchema.h"

namespace qv::shop {

// One entry of the shop's error list.
struct WsError {
  int code = 0;
  std::string message;
};

// A request the shop refuses: the HTTP status and the error list of the
// reply (no entries: an empty body).
class ShopFailure : public std::runtime_error {
 public:
  ShopFailure(int status, std::vector<WsError> errors);
  int status;
  std::vector<WsError> errors;
};

// A row of an association: field name -> value.
using AssocRow = std::map<std::string, std::string>;

struct Element {
  long long id = 0;
  std::map<std::string, std::string> values;                    // plain fields
  std::map<std::string, std::map<long long, std::string>> texts;  // language id -> text
  std::map<std::string, std::vector<AssocRow>> assocs;          // stored associations
  // A product posted with an empty combination placeholder: the shop keeps
  // a combination row without shop row for it, and its removal reports an
  // error although the product goes.
  bool phantomCombination = false;
};

// An element as a request body carries it.
struct IncomingElement {
  struct Value {
    std::string text;                            // the field's own text
    std::map<long long, std::string> languages;  // its language entries
  };
  std::string element;  // the element's tag (product, combination ...)
  std::map<std::string, Value> fields;
  std::map<std::string, std::vector<AssocRow>> assocs;  // the associations the body names
};

struct Image {
  long long id = 0;
  long long productId = 0;
  int position = 0;
  bool cover = false;
  std::string contentType;
  std::string bytes;
  bool broken = false;  // an upload the shop could not read: listed, never served
};

class Store {
 public:
  Store();

  // Empties the state and loads one of the data sets: "demo" (a small shop
  // with catalogue, customers and orders) or "empty" (the configuration of
  // a fresh shop without catalogue, customers or orders).
  void Seed(const std::string& dataSet);
  void Clear();

  // Reads.
  const Element* Find(const std::string& resource, long long id) const;
  std::vector<const Element*> List(const std::string& resource) const;  // ascending id
  std::vector<long long> LanguageIds() const;
  // A plain field's value as the shop shows it (derived fields included).
  std::string Value(const ResourceDef& r, const Element& e, const FieldDef& f) const;
  // A multi-language field's text in one language.
  std::string Text(const Element& e, const FieldDef& f, long long language) const;
  std::vector<AssocRow> AssocRows(const ResourceDef& r, const Element& e, const AssocDef& a) const;

  // Writes. They throw ShopFailure with the shop's refusal.
  long long Create(const ResourceDef& r, const IncomingElement& in);
  // A PUT: the element named by the body's id changes; returns that id.
  long long Update(const ResourceDef& r, long long id, const IncomingElement& in);
  void Remove(const ResourceDef& r, long long id);

  // Product images.
  std::vector<const Image*> ProductImages(long long productId) const;  // by position
  const Image* FindImage(long long productId, long long imageId) const;
  std::vector<long long> ProductsWithImages() const;
  const Image& AddImage(long long productId, std::string bytes, std::string contentType, bool broken = false);
  void RemoveImage(long long productId, long long imageId);
  // Makes the image the product's only cover (nothing when it is not one
  // of the product's images).
  void SetCover(long long productId, long long imageId);

  // Direct access for the data sets and for tests: sets one stored value
  // (language 0: a plain field), normalised like a write.
  void SetValue(const std::string& resource, long long id, const std::string& field,
                const std::string& value, long long language = 0);
  // Inserts an element built from "field" / "field@language" values,
  // normalised and completed with defaults; returns its id (0: the next).
  long long Insert(const std::string& resource, const std::map<std::string, std::string>& values,
                   long long id = 0);
  void SetAssoc(const std::string& resource, long long id, const std::string& assoc,
                std::vector<AssocRow> rows);
  // The order the shop makes of a cart (what a POST of an order naming a
  // cart with rows does): `values` as the order's own fields, its rows and
  // totals from the cart (see OrderFromCart). Returns the order's id.
  long long PlaceOrder(long long cartId, const std::map<std::string, std::string>& values, long long id = 0);

  // Persistence as a JSON document.
  std::string ToJson() const;
  void FromJson(const std::string& json);  // throws std::runtime_error

  // The clock used for date_add and date_upd ("YYYY-MM-DD HH:MM:SS").
  static std::string Now();

 private:
  Element& Get(const std::string& resource, long long id);
  long long NextId(const std::string& resource);
  void Fill(const ResourceDef& r, Element& e, const IncomingElement& in, bool creating);
  void AfterCreate(const ResourceDef& r, Element& e, const IncomingElement& in);
  void AfterUpdate(const ResourceDef& r, Element& e);
  void RecomputeProductStock(long long productId);
  void ClearOtherDefaults(const Element& combination);
  void CreateOrderRows(const Element& order, const std::vector<AssocRow>& rows);
  void OrderFromCart(Element& order, const Element& cart);
  double UnitPriceAfterReductions(long long productId, long long combinationId, long long quantity, double before,
                                  double rate, const Element& cart) const;
  long long DefaultCombination(long long productId) const;
  long long CategoryDepth(long long categoryId) const;

  std::map<std::string, std::map<long long, Element>> tables_;
  std::map<std::string, long long> nextIds_;
  std::map<long long, Image> images_;
  long long nextImageId_ = 1;
};

// The data sets (ShopDemoData.cpp), added to a cleared store: the
// configuration every shop has, and the demo catalogue, customers and
// orders on top of it.
void SeedEmpty(Store& store);
void SeedDemo(Store& store);

// Value normalisation shared by the store and the data sets.
std::string Normalise(FieldType type, const std::string& value);

// The order_details values of an order row: the product's name with the
// combination's attributes ("T-shirt - Size : S, Color : White"), its
// reference, and its prices without and with the tax of its tax rule group
// (the rate the group's name gives, "... (21%)"), before any reduction.
std::map<std::string, std::string> OrderDetailValues(const Store& store, long long orderId, long long productId,
                                                     long long combinationId, long long quantity);
// The tax rate (percent) of a tax rule group, from its name; 0 without one.
double TaxRateOfGroup(const Store& store, long long groupId);

}  // namespace qv::shop
