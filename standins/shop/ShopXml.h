// The shop's XML replies (elements, lists, schemas, errors, the API root,
// image replies) in the layout of the shop's webservice, and the reading
// of request bodies.
#pragma once

#include <string>
#include <vector>

#include "standins/shop/ShopStore.h"

namespace qv::shop {

// `base` is the shop's address as the client reached it, ending in "/"
// ("http://127.0.0.1:8090/"); links are base + "api/...".

// The document around an inner part: XML declaration and <prestashop>.
std::string Document(const std::string& inner);

// One element; `only` limits it to those fields (no associations), in the
// resource's order. The reply to a POST or PUT passes the body as `echo`:
// its decimal numbers come back as sent (an empty weight stays empty), where
// a GET shows them normalised ("0.000000").
std::string RenderElement(const Store& store, const ResourceDef& r, const Element& e, const std::string& base,
                          const std::vector<const FieldDef*>* only = nullptr, const IncomingElement* echo = nullptr);

// A list: links per element (full == false and no fields), or the elements.
std::string RenderList(const Store& store, const ResourceDef& r, const std::vector<const Element*>& elements,
                       const std::string& base, bool full, const std::vector<const FieldDef*>* only = nullptr);

std::string RenderBlank(const Store& store, const ResourceDef& r);
std::string RenderSynopsis(const Store& store, const ResourceDef& r, const std::string& base);

std::string RenderErrors(const std::vector<WsError>& errors);

std::string RenderApiRoot(const std::string& base, const std::string& shopName);

// Images: the image types, the products that have images, one product's
// images, and the reply to an upload (the element and its bytes).
std::string RenderImageTypes(const std::string& base);
std::string RenderProductImageList(const Store& store, const std::string& base);
std::string RenderProductImages(long long productId, const std::vector<const Image*>& images, const std::string& base);
std::string RenderUploadedImage(const Store& store, const Image& image, const std::string& base);

// Reads a request body: the first element below <prestashop>, its fields,
// language entries and associations. Throws ShopFailure (500, code 127)
// when the body is not a shop document.
IncomingElement ParseBody(const std::string& body);

}  // namespace qv::shop
