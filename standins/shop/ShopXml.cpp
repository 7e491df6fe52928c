/*
 * Builds the shop's XML replies by joining strings and reads request bodies with pugixml. Field
 * order, flags and associations come from the ResourceDef, values and language ids from the Store,
 * and links from Link, so a new field or resource needs no code here. The renderers return bare
 * fragments; Document adds the declaration and the root that binds the xlink prefix their links
 * use. ParseBody goes the other way and yields an IncomingElement, which RenderElement can take
 * back as its echo. Nothing is kept between calls.
 */
#include "standins/shop/ShopXml.h"

#include <algorithm>
#include <pugixml.hpp>

#include "standins/shop/ShopText.h"

namespace qv::shop {

namespace {

// Begins with a blank because RenderApiRoot appends it straight after the link, on both the entry
// and its description.
constexpr const char* kMethodsAll = R"( get="true" put="true" post="true" patch="false" delete="true" head="true")";
constexpr const char* kMimeTypes = "image/gif, image/jpg, image/jpeg, image/pjpeg, image/png, image/webp, image/x-png";

// The result starts with a blank, so callers put it directly behind a tag name or another
// attribute. The base must already end in a slash: base plus "api/" plus "languages/1" is joined
// without any check.
std::string Link(const std::string& base, const std::string& path) {
  return " xlink:href=\"" + XmlAttr(base + "api/" + path) + "\"";
}

// Writes an entry for each language of the store, also where the text is empty, so a reader finds
// the same set of ids in each field. A null element gives empty texts.
std::string Languages(const Store& store, const std::string& base, const Element* e, const FieldDef& f) {
  std::string out;
  for (long long lang : store.LanguageIds()) {
    const std::string id = std::to_string(lang);
    out += "<language id=\"" + id + "\"" + Link(base, "languages/" + id) + ">" +
           CData(e ? store.Text(*e, f, lang) : "") + "</language>";
  }
  return out;
}

// Multi-language fields return early, so neither the echo nor the value link below applies to
// them.
std::string FieldLine(const Store& store, const ResourceDef& r, const Element& e, const FieldDef& f,
                      const std::string& base, const IncomingElement* echo) {
  const std::string nf = f.notFilterable ? " notFilterable=\"true\"" : "";
  if (f.multiLanguage) return "\t<" + f.name + nf + ">" + Languages(store, base, &e, f) + "</" + f.name + ">\n";
  std::string v = store.Value(r, e, f);
  // The reply to a write gives decimal numbers back as the body sent them.
  const bool decimal = f.type == FieldType::Dec6 || f.type == FieldType::Dec3 || f.type == FieldType::Dec2;
  // Computed fields and those with the read-only hint keep the store's value even if the body sent
  // another. A decimal the body left out also keeps it.
  if (echo && decimal && !f.computed && !f.readOnlyHint) {
    const auto sent = echo->fields.find(f.name);
    if (sent != echo->fields.end()) v = sent->second.text;
  }
  std::string href;
  // An empty value or "0" refers to nothing and gets no link. The marker "@image" builds a path
  // below the element's own id: value 7 on element 3 gives images/products/3/7. Other fields
  // append the value to their href.
  if (!f.href.empty() && !v.empty() && v != "0")
    href = Link(base, f.href == "@image" ? "images/products/" + std::to_string(e.id) + "/" + v : f.href + "/" + v);
  return "\t<" + f.name + href + nf + ">" + CData(v) + "</" + f.name + ">\n";
}

// A virtual association has no resource behind it to name, so it carries the virtualEntity flag in
// place of the api attribute.
std::string AssocAttributes(const AssocDef& a) {
  return " nodeType=\"" + a.nodeType + "\"" +
         (a.virtualEntity ? std::string(" virtualEntity=\"true\"") : " api=\"" + a.api + "\"");
}

// Writes the rows of one association; with no rows the block shrinks to a single self-closing tag
// that still carries its attributes.
std::string AssocBlock(const Store& store, const ResourceDef& r, const Element& e, const AssocDef& a,
                       const std::string& base) {
  const std::vector<AssocRow> rows = store.AssocRows(r, e, a);
  if (rows.empty()) return "<" + a.name + AssocAttributes(a) + "/>\n";
  std::string out = "<" + a.name + AssocAttributes(a) + ">\n";
  for (const AssocRow& row : rows) {
    const auto id = row.find("id");
    std::string href;
    // Rows of a virtual association, and rows without an id, are written without a link.
    if (!a.virtualEntity && id != row.end()) {
      // A prefix test: the api name only has to begin with "images". Images are addressed below
      // their product, so the link needs a product id as well as the row's id.
      if (a.api.rfind("images", 0) == 0) {
        // For a product that is the element itself; other resources take it from their id_product
        // field, which they must define if they have an images association.
        const std::string product =
            r.name == "products" ? std::to_string(e.id) : store.Value(r, e, *r.field("id_product"));
        href = Link(base, "images/products/" + product + "/" + id->second);
      } else {
        href = Link(base, a.api + "/" + id->second);
      }
    }
    out += "\t<" + a.nodeType + href + ">\n";
    for (const AssocFieldDef& f : a.fields) {
      const auto v = row.find(f.name);
      // A field the row lacks is left out, not written empty. The link on the next line depends on
      // the field's href alone, not on the value as in FieldLine.
      if (v == row.end()) continue;
      const std::string sub = f.href.empty() ? "" : Link(base, f.href + "/" + v->second);
      out += "\t<" + f.name + sub + ">" + CData(v->second) + "</" + f.name + ">\n";
    }
    out += "\t</" + a.nodeType + ">\n";
  }
  return out + "</" + a.name + ">\n";
}

// Joins the direct text and CDATA children, so a text split over several CDATA sections comes back
// whole. Text inside nested elements is not included, which keeps language entries out of a
// field's own text.
std::string NodeText(const pugi::xml_node& node) {
  std::string out;
  for (const pugi::xml_node& c : node.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

// Ends ParseBody by exception, so the code after a call can rely on its check having passed. The
// message gives the body's length in bytes and then the body itself.
[[noreturn]] void NotXml(const std::string& body) {
  throw ShopFailure(500, {{127, "XML error : String could not be parsed as XML\nXML length : " +
                                    std::to_string(body.size()) + "\nOriginal XML : " + body}});
}

}  // namespace

std::string Document(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n" +
         inner + "</prestashop>\n";
}

std::string RenderElement(const Store& store, const ResourceDef& r, const Element& e, const std::string& base,
                          const std::vector<const FieldDef*>* only, const IncomingElement* echo) {
  std::string out = "<" + r.element + ">\n";
  for (const FieldDef& f : r.fields) {
    // Compares addresses, not names: the pointers must come from this same ResourceDef's fields,
    // as a copy of a field would not match. Looping over r.fields keeps the resource's order
    // whatever the order in the selection.
    if (only && std::find(only->begin(), only->end(), &f) == only->end()) continue;
    out += FieldLine(store, r, e, f, base, echo);
  }
  // Any selection, even an empty one, drops the associations.
  if (!only && !r.assocs.empty()) {
    out += "<associations>\n";
    for (const AssocDef& a : r.assocs) out += AssocBlock(store, r, e, a, base);
    out += "</associations>\n";
  }
  return out + "</" + r.element + ">\n";
}

std::string RenderList(const Store& store, const ResourceDef& r, const std::vector<const Element*>& elements,
                       const std::string& base, bool full, const std::vector<const FieldDef*>* only) {
  std::string out = "<" + r.name + ">\n";
  for (const Element* e : elements) {
    // A field selection brings out the elements even when full is false; only without both does an
    // element shrink to its id and link.
    if (full || only) {
      out += RenderElement(store, r, *e, base, only);
    } else {
      const std::string id = std::to_string(e->id);
      out += "<" + r.element + " id=\"" + id + "\"" + Link(base, r.name + "/" + id) + "/>\n";
    }
  }
  return out + "</" + r.name + ">\n";
}

// An empty form for a new element. The store only supplies the language ids, and no base is needed
// because nothing in it is linked.
std::string RenderBlank(const Store& store, const ResourceDef& r) {
  std::string out = "<" + r.element + ">\n";
  for (const FieldDef& f : r.fields) {
    // Only readOnly drops a field here; one with just readOnlyHint stays in the form.
    if (f.readOnly) continue;
    out += "\t<" + f.name + ">";
    if (f.multiLanguage) {
      for (long long lang : store.LanguageIds())
        out += "<language id=\"" + std::to_string(lang) + "\"><![CDATA[]]></language>";
    } else {
      out += "<![CDATA[]]>";
    }
    out += "</" + f.name + ">\n";
  }
  if (!r.assocs.empty()) {
    out += "<associations>\n";
    for (const AssocDef& a : r.assocs) {
      // One sample row shows the shape of the association, without the attributes that
      // RenderSynopsis adds.
      out += "<" + a.name + ">\n\t<" + a.nodeType + ">\n";
      for (const AssocFieldDef& f : a.fields) out += "\t<" + f.name + "><![CDATA[]]></" + f.name + ">\n";
      out += "\t</" + a.nodeType + ">\n</" + a.name + ">\n";
    }
    out += "</associations>\n";
  }
  return out + "</" + r.element + ">\n";
}

// The same skeleton as RenderBlank, but with each field's rules as attributes; read-only fields
// are kept and marked, and only the id is left out.
std::string RenderSynopsis(const Store& store, const ResourceDef& r, const std::string& base) {
  std::string out = "<" + r.element + ">\n";
  for (const FieldDef& f : r.fields) {
    if (f.name == "id") continue;
    std::string attrs;
    if (f.notFilterable) attrs += " notFilterable=\"true\"";
    if (f.required) attrs += " required=\"true\"";
    if (f.readOnly) attrs += " read_only=\"true\"";
    // A maxSize of 0 stands for no limit and writes no attribute.
    if (f.maxSize) attrs += " maxSize=\"" + std::to_string(f.maxSize) + "\"";
    if (!f.format.empty()) attrs += " format=\"" + f.format + "\"";
    // A readOnly field thus carries both spellings, read_only and readOnly, while one with only
    // the hint carries just the second.
    if (f.readOnly || f.readOnlyHint) attrs += " readOnly=\"true\"";
    out += "\t<" + f.name + attrs + ">";
    if (f.multiLanguage) {
      for (long long lang : store.LanguageIds()) {
        const std::string id = std::to_string(lang);
        out += "<language id=\"" + id + "\"" + Link(base, "languages/" + id) +
               " format=\"isUnsignedId\" ><![CDATA[]]></language>";
      }
    } else {
      out += "<![CDATA[]]>";
    }
    out += "</" + f.name + ">\n";
  }
  if (!r.assocs.empty()) {
    out += "<associations>\n";
    for (const AssocDef& a : r.assocs) {
      out += "<" + a.name + AssocAttributes(a) + ">\n\t<" + a.nodeType + ">\n";
      for (const AssocFieldDef& f : a.fields) {
        // The link ends in a slash because a schema has no value to append.
        std::string attrs = f.href.empty() ? "" : Link(base, f.href + "/");
        if (f.required) attrs += " required=\"true\"";
        if (f.readOnly) attrs += " read_only=\"true\" readOnly=\"true\"";
        out += "\t<" + f.name + attrs + "><![CDATA[]]></" + f.name + ">\n";
      }
      out += "\t</" + a.nodeType + ">\n</" + a.name + ">\n";
    }
    out += "</associations>\n";
  }
  return out + "</" + r.element + ">\n";
}

std::string RenderErrors(const std::vector<WsError>& errors) {
  std::string out = "<errors>\n";
  for (const WsError& e : errors)
    out += "<error>\n<code>" + CData(std::to_string(e.code)) + "</code>\n<message>" + CData(e.message) +
           "</message>\n</error>\n";
  return out + "</errors>\n";
}

std::string RenderApiRoot(const std::string& base, const std::string& shopName) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const ResourceDef& r : Resources()) entries.emplace_back(r.name, r.description);
  // Images are added by hand, not from Resources(), before the sort so that they take their
  // alphabetical place. The loop below gives them no schema links.
  entries.emplace_back("images", "The images");
  std::sort(entries.begin(), entries.end());
  std::string out = "<api shopName=\"" + XmlAttr(shopName) + "\">\n";
  for (const auto& [name, description] : entries) {
    const std::string link = Link(base, name);
    // The description goes in unescaped, so the resource table must hold text that is valid inside
    // XML.
    out += "<" + name + link + kMethodsAll + ">\n<description" + link + kMethodsAll + ">\n" + description +
           "</description>\n";
    if (name != "images")
      out += "<schema" + Link(base, name + "?schema=blank") + " type=\"blank\"/>\n<schema" +
             Link(base, name + "?schema=synopsis") + " type=\"synopsis\"/>\n";
    out += "</" + name + ">\n";
  }
  return out + "</api>\n";
}

std::string RenderImageTypes(const std::string& base) {
  return std::string("<image_types>\n<products") + Link(base, "images/products") +
         R"( get="true" put="false" post="false" patch="false" delete="false" head="true" upload_allowed_mimetypes=")" +
         kMimeTypes + "\"/>\n</image_types>\n";
}

std::string RenderProductImageList(const Store& store, const std::string& base) {
  // Listed by name, not by id; the loop writes them in this order.
  static const std::pair<int, const char*> kTypes[] = {
      {1, "cart_default"}, {4, "home_default"}, {5, "large_default"}, {3, "medium_default"}, {2, "small_default"}};
  std::string out = "<image_types>\n";
  for (const auto& [id, name] : kTypes)
    out += "<image_type id=\"" + std::to_string(id) + "\" name=\"" + name + "\"" +
           Link(base, "image_types/" + std::to_string(id)) + "/>\n";
  out += "</image_types>\n<images>\n";
  for (long long product : store.ProductsWithImages())
    out += "<image id=\"" + std::to_string(product) + "\"" + Link(base, "images/products/" + std::to_string(product)) +
           "/>\n";
  return out + "</images>\n";
}

// Lists the images in the order given and links them below productId, without checking that they
// belong to it.
std::string RenderProductImages(long long productId, const std::vector<const Image*>& images, const std::string& base) {
  const std::string product = std::to_string(productId);
  std::string out = "<image id=\"" + product + "\">\n";
  for (const Image* img : images)
    out += "<declination id=\"" + std::to_string(img->id) + "\"" +
           Link(base, "images/products/" + product + "/" + std::to_string(img->id)) + "/>\n";
  return out + "</image>\n";
}

// Returns two siblings, the image element and its base64 content, so both end up directly below
// the root. The legend is empty in each language, and a picture that is not the cover has an empty
// cover value instead of "0".
std::string RenderUploadedImage(const Store& store, const Image& image, const std::string& base) {
  std::string legend;
  for (long long lang : store.LanguageIds()) {
    const std::string id = std::to_string(lang);
    legend += "<language id=\"" + id + "\"" + Link(base, "languages/" + id) + "><![CDATA[]]></language>";
  }
  return "<image>\n<id>" + CData(std::to_string(image.id)) + "</id>\n<id_product>" +
         CData(std::to_string(image.productId)) + "</id_product>\n<position>" + CData(std::to_string(image.position)) +
         "</position>\n<cover>" + CData(image.cover ? "1" : "") + "</cover>\n<legend>" + legend +
         "</legend>\n</image>\n<content encode=\"base64\">" + CData(Base64Encode(image.bytes)) + "</content>\n";
}

IncomingElement ParseBody(const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) NotXml(body);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) NotXml(body);
  const pugi::xml_node root = doc.document_element();
  pugi::xml_node entity;
  // Takes the first element child and ignores any later ones, so a body describes one element.
  for (const pugi::xml_node& c : root.children())
    if (c.type() == pugi::node_element) {
      entity = c;
      break;
    }
  // The name test also covers a document without a root, as an empty pugixml handle has an empty
  // name.
  if (std::string(root.name()) != "prestashop" || !entity) NotXml(body);

  IncomingElement in;
  in.element = entity.name();
  for (const pugi::xml_node& field : entity.children()) {
    if (field.type() != pugi::node_element) continue;
    const std::string name = field.name();
    if (name == "associations") {
      for (const pugi::xml_node& assoc : field.children()) {
        if (assoc.type() != pugi::node_element) continue;
        // Creates the entry even when the association has no rows, so an association sent empty
        // differs from one not sent. A name that occurs twice collects its rows in one list.
        auto& rows = in.assocs[assoc.name()];
        for (const pugi::xml_node& rowNode : assoc.children()) {
          if (rowNode.type() != pugi::node_element) continue;
          AssocRow row;
          for (const pugi::xml_node& cell : rowNode.children())
            if (cell.type() == pugi::node_element && !row.count(cell.name())) row[cell.name()] = NodeText(cell);
          rows.push_back(std::move(row));
        }
      }
      continue;
    }
    // The first field of a name wins: with quantity 9 followed by quantity 5 the result holds 9.
    // Cells of an association row and language ids follow the same rule.
    if (in.fields.count(name)) continue;
    IncomingElement::Value v;
    v.text = NodeText(field);
    for (const pugi::xml_node& lang : field.children("language")) {
      // Entries whose id is missing or not a whole number are skipped without an error.
      const auto id = ParseInteger(lang.attribute("id").value());
      if (id && !v.languages.count(*id)) v.languages[*id] = NodeText(lang);
    }
    in.fields[name] = std::move(v);
  }
  return in;
}

}  // namespace qv::shop
