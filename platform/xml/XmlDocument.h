// XML documents as the shop's webservice speaks them: a small document
// object model over pugixml with the habits the connector relies on.
//
// - Nodes are light handles (XmlNode) into a document that owns them
//   (XmlDocument). A handle is valid as long as its document lives and the
//   node has not been removed; a default handle is the null node.
// - Node on demand: asking a node for a child element by name through
//   Child(name) or ChildNodes()[name] returns the first child element of
//   that name and, when there is none, appends an empty one at the end of the
//   node's children. FindNode(name) looks without creating (null when absent).
// - Reads never fail: a null node reads as empty text, no attribute, no
//   children. Changes through a null node raise EXmlError.
// - Text written into an element goes out as a CDATA section by default (the
//   form of the shop's own documents); the plain escaped form is available.
// - Texts are UTF-8. Loading accepts UTF-8 (with or without a byte-order
//   mark) and the encodings the declaration names; saving writes UTF-8.
// - Malformed text raises EXmlError with the parser's description and the
//   byte offset of the fault.
//
// XmlNode is a handle: its const members may still change the node it
// designates, as a const pointer to a non-const object would.
//
// A document and its nodes are used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/runtime/Exception.h"

namespace qv {

// A fault in XML text, or a change asked of a node that cannot take it.
class EXmlError : public Exception {
 public:
  explicit EXmlError(const std::string& message, std::ptrdiff_t offset = -1)
      : Exception(message), offset_(offset) {}
  // Byte offset of the parse fault in the loaded text; -1 when the error is
  // not a parse fault.
  std::ptrdiff_t Offset() const { return offset_; }

 private:
  std::ptrdiff_t offset_;
};

enum class XmlNodeType { Null, Element, Text, CData, Comment, ProcessingInstruction, Declaration, Document, Doctype };

// How text is written into an element.
enum class XmlTextForm { CData, Plain };

class XmlNodeList;

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node node) : node_(node) {}

  bool IsNull() const { return !node_; }
  explicit operator bool() const { return static_cast<bool>(node_); }
  bool operator==(const XmlNode& other) const { return node_ == other.node_; }

  XmlNodeType NodeType() const;
  // Element name; empty for text nodes and the null node.
  std::string NodeName() const;

  // The text of an element: its direct text and CDATA children joined (child
  // elements do not contribute). For a text, CDATA or comment node: its value.
  std::string Text() const;
  // Replaces every child of an element by one text node holding value. On a
  // text or CDATA node, replaces its value.
  void SetText(std::string_view value, XmlTextForm form = XmlTextForm::CData) const;
  // The node value of the document object model: the same as Text() for
  // elements, text, CDATA and comment nodes.
  std::string NodeValue() const { return Text(); }
  void SetNodeValue(std::string_view value, XmlTextForm form = XmlTextForm::CData) const { SetText(value, form); }
  // True when the element has no child elements (only text, or nothing).
  bool IsTextElement() const;

  // Attributes. A missing attribute reads as empty text.
  bool HasAttribute(std::string_view name) const;
  std::string Attribute(std::string_view name) const;
  // Sets the attribute, adding it at the end when missing.
  void SetAttribute(std::string_view name, std::string_view value) const;
  // Removes the attribute; false when it was not there.
  bool RemoveAttribute(std::string_view name) const;
  int AttributeCount() const;
  std::string AttributeName(int index) const;  // EListError when out of range

  // Children (every kind of node: elements, text, CDATA ...), in order.
  XmlNodeList ChildNodes() const;
  bool HasChildNodes() const { return node_ && node_.first_child(); }
  // The first child element of that name, created empty at the end when
  // missing (node on demand).
  XmlNode Child(std::string_view name) const;
  // The first child element of that name; the null node when there is none.
  // Only direct children are searched.
  XmlNode FindNode(std::string_view name) const;
  // Appends a new child element (even when one of that name exists).
  XmlNode AddChild(std::string_view name) const;
  // Inserts a new child element so that it becomes child number index
  // (0 = first; index equal to the child count appends). EListError when
  // index is out of 0..count.
  XmlNode InsertChild(int index, std::string_view name) const;
  // Removes a child node (and everything below it); false when it is not a
  // child of this node.
  bool RemoveChild(const XmlNode& child) const;
  // Removes the first child element of that name; false when there is none.
  bool RemoveChild(std::string_view name) const;
  // Removes every child node.
  void ClearChildNodes() const;

  XmlNode ParentNode() const;
  XmlNode NextSibling() const;
  XmlNode PreviousSibling() const;

  // The XML text of this node and everything below it, without declaration.
  std::string Xml() const;

  pugi::xml_node Raw() const { return node_; }

 private:
  void RequireChangeable(const char* operation) const;
  pugi::xml_node node_;
};

// The child nodes of a node, as a live view: it reflects later changes.
class XmlNodeList {
 public:
  explicit XmlNodeList(pugi::xml_node parent) : parent_(parent) {}

  int Count() const;
  // The child at a position (0 = first); EListError out of range.
  XmlNode operator[](int index) const;
  // Node on demand: the first child element of that name, appended empty
  // when missing.
  XmlNode operator[](std::string_view name) const { return XmlNode(parent_).Child(name); }
  XmlNode operator[](const char* name) const { return XmlNode(parent_).Child(name); }
  XmlNode operator[](const std::string& name) const { return XmlNode(parent_).Child(name); }
  XmlNode FindNode(std::string_view name) const { return XmlNode(parent_).FindNode(name); }
  // Position of the first child element of that name, -1 when absent.
  int IndexOf(std::string_view name) const;
  // Position of a child node, -1 when it is not a child.
  int IndexOf(const XmlNode& node) const;
  XmlNode First() const { return XmlNode(parent_.first_child()); }
  XmlNode Last() const { return XmlNode(parent_.last_child()); }
  XmlNode Add(std::string_view name) const { return XmlNode(parent_).AddChild(name); }
  XmlNode Insert(int index, std::string_view name) const { return XmlNode(parent_).InsertChild(index, name); }
  // Removes the child at a position; EListError out of range.
  void Delete(int index) const;
  // Removes the first child element of that name; false when absent.
  bool Delete(std::string_view name) const { return XmlNode(parent_).RemoveChild(name); }
  bool Remove(const XmlNode& node) const { return XmlNode(parent_).RemoveChild(node); }
  void Clear() const { XmlNode(parent_).ClearChildNodes(); }

  class iterator {
   public:
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(pugi::xml_node n) : n_(n) {}
    XmlNode operator*() const { return XmlNode(n_); }
    iterator& operator++() {
      n_ = n_.next_sibling();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return n_ == o.n_; }

   private:
    pugi::xml_node n_;
  };
  iterator begin() const { return iterator(parent_.first_child()); }
  iterator end() const { return iterator(); }

 private:
  pugi::xml_node parent_;
};

struct XmlSaveOptions {
  bool declaration = true;  // <?xml version="1.0" encoding="UTF-8"?>
  bool indent = false;      // one element per line, indented by tabs
};

// An XML document (version "1.0", UTF-8). Owns its nodes; movable, not
// copyable (Clone makes an independent copy). Moving keeps node handles valid.
class XmlDocument {
 public:
  XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  ~XmlDocument();

  // A new document parsed from text; EXmlError when the text is malformed.
  static XmlDocument FromXml(std::string_view text);
  // Replaces the content by the parsed text. On a parse fault the document
  // is left empty and EXmlError is raised.
  void LoadFromXML(std::string_view text);
  // Loads a file; EFileError when it cannot be read, EXmlError when malformed.
  void LoadFromFile(const std::string& path);

  // The document as text (UTF-8).
  std::string SaveToXML(const XmlSaveOptions& options = {}) const;
  // Writes the document to a file; EFileError when it cannot be written.
  void SaveToFile(const std::string& path, const XmlSaveOptions& options = {}) const;

  // The root element; the null node for an empty document.
  XmlNode DocumentElement() const;
  // Makes a new root element of that name, replacing the whole content.
  XmlNode CreateDocumentElement(std::string_view name);
  bool IsEmpty() const;
  void Clear();

  // An independent copy.
  XmlDocument Clone() const;

  pugi::xml_document& Raw() { return *doc_; }
  const pugi::xml_document& Raw() const { return *doc_; }

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace qv
