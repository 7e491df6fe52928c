/*
 * Reads, changes, parses and saves XML on top of pugixml's tree. Node and list methods work
 * straight on the tree through small handles and keep no copy or index, so counting and positional
 * access walk the sibling chain each time. Reads lean on pugixml's null handles, which yield empty
 * text and no children, while SetText, SetAttribute and RequireChangeable check the node's kind
 * and raise before anything is altered. Loading and saving files go through the string versions,
 * so parsing and formatting each have one path.
 */
#include "platform/xml/XmlDocument.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace qv {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Collects the output that pugixml hands over in pieces, hence append and not assign. It holds a
// reference, so the string must outlive the writer.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

bool IsTextKind(pugi::xml_node_type t) { return t == pugi::node_pcdata || t == pugi::node_cdata; }

// Looks at direct children and skips text and other kinds. A null parent has no first child, so
// the loop does not run and the result is the null node.
pugi::xml_node FirstElement(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && name == c.name()) return c;
  }
  return pugi::xml_node();
}

// For index 5 on a node with 3 children the text reads "List index out of bounds (5); the node has
// 3 child nodes".
std::string ListIndexError(int index, int count) {
  return "List index out of bounds (" + std::to_string(index) + "); the node has " + std::to_string(count) +
         " child nodes";
}

}  // namespace

// ---------------------------------------------------------------- XmlNode

XmlNodeType XmlNode::NodeType() const {
  switch (node_.type()) {
    case pugi::node_null: return XmlNodeType::Null;
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_comment: return XmlNodeType::Comment;
    case pugi::node_pi: return XmlNodeType::ProcessingInstruction;
    case pugi::node_declaration: return XmlNodeType::Declaration;
    case pugi::node_doctype: return XmlNodeType::Doctype;
  }
  return XmlNodeType::Null;
}

// In pugixml, processing instructions and declarations have names too; the check on the kind makes
// those read as empty here.
std::string XmlNode::NodeName() const { return node_.type() == pugi::node_element ? node_.name() : ""; }

// For <a>x<b>y</b><![CDATA[z]]></a> the result is "xz": the text inside b belongs to b and is left
// out.
std::string XmlNode::Text() const {
  switch (node_.type()) {
    case pugi::node_element: {
      std::string text;
      for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
        if (IsTextKind(c.type())) text += c.value();
      }
      return text;
    }
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return node_.value();
    default: return "";
  }
}

void XmlNode::SetText(std::string_view value, XmlTextForm form) const {
  // pugixml needs a terminated string, which a view does not promise. Copying before any child is
  // removed also keeps the value usable when it points into the text being replaced.
  const std::string v(value);
  // The setters of pugixml are not const, so a const method works on a copy of the handle. Both
  // designate the same node, and the change lands in the document.
  pugi::xml_node node = node_;
  // These nodes keep their kind: form has no effect here, so a plain text node stays plain even
  // with the default CData.
  if (node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata || node_.type() == pugi::node_comment) {
    node.set_value(v.c_str());
    return;
  }
  if (node.type() != pugi::node_element) {
    throw EXmlError(std::string("SetText: the node is ") + (node ? "not an element" : "null"));
  }
  while (node.first_child()) node.remove_child(node.first_child());
  // The node is added even for an empty value, so after SetText("") the element still has one
  // child and HasChildNodes is true.
  pugi::xml_node t = node.append_child(form == XmlTextForm::CData ? pugi::node_cdata : pugi::node_pcdata);
  t.set_value(v.c_str());
}

// Comments do not count against it, and an element without children qualifies. The null node and
// other kinds give false.
bool XmlNode::IsTextElement() const {
  if (node_.type() != pugi::node_element) return false;
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return false;
  }
  return true;
}

bool XmlNode::HasAttribute(std::string_view name) const {
  return static_cast<bool>(node_.attribute(std::string(name).c_str()));
}

// A missing attribute, or a null node, gives pugixml's null attribute, whose value is an empty
// string and not a null pointer.
std::string XmlNode::Attribute(std::string_view name) const {
  return node_.attribute(std::string(name).c_str()).value();
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) const {
  if (node_.type() != pugi::node_element) {
    throw EXmlError(std::string("SetAttribute: the node is ") + (node_ ? "not an element" : "null"));
  }
  const std::string n(name);
  pugi::xml_node node = node_;
  pugi::xml_attribute a = node.attribute(n.c_str());
  // An existing attribute keeps its place in the order; a new one goes to the end.
  if (!a) a = node.append_attribute(n.c_str());
  a.set_value(std::string(value).c_str());
}

bool XmlNode::RemoveAttribute(std::string_view name) const {
  if (node_.type() != pugi::node_element) return false;
  pugi::xml_node node = node_;
  return node.remove_attribute(std::string(name).c_str());
}

int XmlNode::AttributeCount() const {
  int n = 0;
  for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

// A negative index matches no position, since counting starts at 0, and so ends in the same
// EListError as one past the end.
std::string XmlNode::AttributeName(int index) const {
  int i = 0;
  for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute(), ++i) {
    if (i == index) return a.name();
  }
  throw EListError(ListIndexError(index, AttributeCount()));
}

XmlNodeList XmlNode::ChildNodes() const { return XmlNodeList(node_); }

// Looking up a missing name changes the document. On <a/>, a first Child("b") appends b and a
// second one finds it. On a null node the search finds nothing and AddChild raises.
XmlNode XmlNode::Child(std::string_view name) const {
  if (pugi::xml_node found = FirstElement(node_, name)) return XmlNode(found);
  return AddChild(name);
}

XmlNode XmlNode::FindNode(std::string_view name) const { return XmlNode(FirstElement(node_, name)); }

XmlNode XmlNode::AddChild(std::string_view name) const {
  RequireChangeable("AddChild");
  pugi::xml_node node = node_;
  return XmlNode(node.append_child(std::string(name).c_str()));
}

// Positions count every kind of child, not just elements. With the children text and b, index 1
// puts the new element between them.
XmlNode XmlNode::InsertChild(int index, std::string_view name) const {
  RequireChangeable("InsertChild");
  const int count = ChildNodes().Count();
  if (index < 0 || index > count) throw EListError(ListIndexError(index, count));
  // No child stands at position count to insert before, and asking the list for it would raise, so
  // this case appends.
  if (index == count) return AddChild(name);
  pugi::xml_node node = node_;
  return XmlNode(node.insert_child_before(std::string(name).c_str(), ChildNodes()[index].Raw()));
}

bool XmlNode::RemoveChild(const XmlNode& child) const {
  // Comparing the parent turns down grandchildren and nodes of another document, which this node
  // must not remove.
  if (!node_ || !child || child.Raw().parent() != node_) return false;
  pugi::xml_node node = node_;
  return node.remove_child(child.Raw());
}

bool XmlNode::RemoveChild(std::string_view name) const {
  pugi::xml_node found = FirstElement(node_, name);
  pugi::xml_node node = node_;
  return found && node.remove_child(found);
}

// A null node has no children, so the loop ends at once and nothing is raised.
void XmlNode::ClearChildNodes() const {
  pugi::xml_node node = node_;
  while (node.first_child()) node.remove_child(node.first_child());
}

// The parent of the root element is the document node, not the null node; a climb that ends at
// null passes through it.
XmlNode XmlNode::ParentNode() const { return XmlNode(node_.parent()); }
XmlNode XmlNode::NextSibling() const { return XmlNode(node_.next_sibling()); }
XmlNode XmlNode::PreviousSibling() const { return XmlNode(node_.previous_sibling()); }

std::string XmlNode::Xml() const {
  std::string out;
  if (!node_) return out;
  StringWriter writer(out);
  node_.print(writer, "\t", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

// Elements take children; the document node takes its one root element.
void XmlNode::RequireChangeable(const char* operation) const {
  if (node_.type() == pugi::node_document) {
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
      // Text, comments and the like do not block a root element; a second element does, whether it
      // is appended or inserted.
      if (c.type() == pugi::node_element) {
        throw EXmlError(std::string(operation) + ": a document holds only one document element");
      }
    }
    return;
  }
  if (node_.type() != pugi::node_element) {
    throw EXmlError(std::string(operation) + ": the node is " + (node_ ? "not an element" : "null"));
  }
}

// ---------------------------------------------------------------- XmlNodeList

int XmlNodeList::Count() const {
  int n = 0;
  for (pugi::xml_node c = parent_.first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

XmlNode XmlNodeList::operator[](int index) const {
  if (index >= 0) {
    int i = 0;
    for (pugi::xml_node c = parent_.first_child(); c; c = c.next_sibling(), ++i) {
      if (i == index) return XmlNode(c);
    }
  }
  throw EListError(ListIndexError(index, Count()));
}

// The position counts all kinds of children, so it can be passed to operator[], InsertChild or
// Delete. With the children text and b, IndexOf("b") is 1.
int XmlNodeList::IndexOf(std::string_view name) const {
  int i = 0;
  for (pugi::xml_node c = parent_.first_child(); c; c = c.next_sibling(), ++i) {
    if (c.type() == pugi::node_element && name == c.name()) return i;
  }
  return -1;
}

int XmlNodeList::IndexOf(const XmlNode& node) const {
  if (!node) return -1;
  int i = 0;
  for (pugi::xml_node c = parent_.first_child(); c; c = c.next_sibling(), ++i) {
    // Compares identity, not content: another element with the same name and text is not a match.
    if (c == node.Raw()) return i;
  }
  return -1;
}

void XmlNodeList::Delete(int index) const {
  // The lookup raises for a bad index before anything is removed.
  XmlNode victim = (*this)[index];
  pugi::xml_node parent = parent_;
  parent.remove_child(victim.Raw());
}

// ---------------------------------------------------------------- XmlDocument

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
// Moving hands over the pointer while the tree stays where it is in memory, which is why node
// handles survive. The source is left without a tree.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlDocument XmlDocument::FromXml(std::string_view text) {
  XmlDocument doc;
  doc.LoadFromXML(text);
  return doc;
}

void XmlDocument::LoadFromXML(std::string_view text) {
  // A document that was moved from has no tree; loading gives it a new one, so it can be used
  // again.
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  // pugixml parses its own copy, so text need not outlive the call. With parse_default, comments,
  // processing instructions, the declaration, the doctype and text of nothing but white space do
  // not enter the tree, and so are missing from a later save.
  pugi::xml_parse_result result =
      doc_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    // After a fault pugixml may leave the part it had parsed in the tree; the reset drops it. Text
    // without any element, empty text included, also ends here.
    doc_->reset();
    std::ostringstream msg;
    msg << "XML parse error: " << result.description() << " at offset " << std::to_string(result.offset);
    throw EXmlError(msg.str(), result.offset);
  }
  // The parser takes fragments; a document has exactly one root element.
  int roots = 0;
  for (pugi::xml_node c = doc_->first_child(); c; c = c.next_sibling()) {
    // The count rises for elements alone, because the first test cuts the second short. For
    // <a/><b/>, a makes it 1 and the loop goes on; b makes it 2 and falls through to the error.
    if (c.type() != pugi::node_element || ++roots < 2) continue;
    // The offset has to be read before the reset, which destroys the node it comes from.
    const std::ptrdiff_t offset = c.offset_debug();
    doc_->reset();
    throw EXmlError("XML parse error: more than one document element at offset " + std::to_string(offset), offset);
  }
}

void XmlDocument::LoadFromFile(const std::string& path) {
  // Binary mode passes the bytes on unchanged, so the parser can detect the encoding itself. If
  // the file cannot be opened, the present content is kept, as LoadFromXML is not reached.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFileError("Cannot open file " + path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFileError("Cannot read file " + path);
  LoadFromXML(content);
}

std::string XmlDocument::SaveToXML(const XmlSaveOptions& options) const {
  std::string out;
  if (options.declaration) {
    out = kDeclaration;
    out += '\n';
  }
  StringWriter writer(out);
  // The declaration, if wanted, is already in out; without format_no_declaration pugixml would add
  // its own, giving two, or one that the options had turned off.
  unsigned flags = pugi::format_no_declaration | (options.indent ? pugi::format_indent : pugi::format_raw);
  doc_->save(writer, "\t", flags, pugi::encoding_utf8);
  return out;
}

void XmlDocument::SaveToFile(const std::string& path, const XmlSaveOptions& options) const {
  // The text is complete before the file is opened, because opening truncates it: an exception
  // while building the text leaves the old file intact.
  const std::string text = SaveToXML(options);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EFileError("Cannot create file " + path);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes what is still buffered, so the check must come after it; a full disk may show
  // up no earlier than here.
  out.close();
  if (!out) throw EFileError("Cannot write file " + path);
}

XmlNode XmlDocument::DocumentElement() const { return XmlNode(doc_->document_element()); }

XmlNode XmlDocument::CreateDocumentElement(std::string_view name) {
  // Drops the whole old tree, so node handles taken from it must not be used afterwards.
  doc_->reset();
  return XmlNode(doc_->append_child(std::string(name).c_str()));
}

// Looks for a child of any kind, so a document holding just a comment is not empty although
// DocumentElement is null.
bool XmlDocument::IsEmpty() const { return !doc_->first_child(); }

void XmlDocument::Clear() { doc_->reset(); }

XmlDocument XmlDocument::Clone() const {
  XmlDocument copy;
  // Copies the whole tree into the new document. Existing handles go on designating nodes of the
  // original, and changes on one side do not reach the other.
  copy.doc_->reset(*doc_);
  return copy;
}

}  // namespace qv
