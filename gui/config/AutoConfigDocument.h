// Typed access to a mail-server autoconfiguration document (root element
// "clientConfig", version "1.1"): each element and attribute by its name,
// the repeated elements as lists. Reading a missing child text gives an
// empty text; writing creates it. The nodes stay owned by the document.
#pragma once

#include <string>

#include "platform/xml/XmlDocument.h"

namespace qv::gui {

// Base of the typed views: a small copyable handle on one element with no data of its own, so that
// two views of the same node see each other's changes. A default-made view holds the null node,
// which IsNull reports; Item past the end of a list and GetclientConfig on a foreign root give
// such a view.
class XmlTypedNode {
 public:
  explicit XmlTypedNode(qv::XmlNode node = {}) : node_(node) {}
  qv::XmlNode Node() const { return node_; }
  bool IsNull() const { return node_.IsNull(); }

 protected:
  std::string Attr(const char* name) const { return node_.Attribute(name); }
  void SetAttr(const char* name, const std::string& v) const { node_.SetAttribute(name, v); }
  // Looks the child up with FindNode and leaves the document as it is, unlike SetText, which goes
  // through Child and so adds a missing element before writing into it.
  std::string Text(const char* name) const { return node_.FindNode(name).Text(); }
  void SetText(const char* name, const std::string& v) const { node_.Child(name).SetText(v, qv::XmlTextForm::Plain); }
  // The way to a sub-element that occurs once. It uses Child, the same call with which SetText
  // creates a missing element, so asking for a part that is absent can add it to the document. The
  // null test lets a chain such as EmailProvider().OutgoingServer() pass through a null root, with
  // a null view at each step.
  qv::XmlNode One(const char* name) const { return node_.IsNull() ? qv::XmlNode() : node_.Child(name); }

  qv::XmlNode node_;
};

// The elements of one name under a parent, in document order.
template <typename T>
class XmlTypedList {
 public:
  XmlTypedList(qv::XmlNode parent, std::string name) : parent_(parent), name_(std::move(name)) {}
  // Walks the children anew at every call, since the list caches nothing: additions show at once,
  // but a loop over Count and Item costs a walk per step.
  int Count() const {
    int n = 0;
    for (auto c = parent_.ChildNodes().First(); c; c = c.NextSibling())
      if (c.NodeName() == name_) ++n;
    return n;
  }
  // The counter moves only on children of the right name, because && skips n++ for the others.
  // With the children displayName, domain, domain, index 1 is the third child. A negative index or
  // one past the end gives a null view.
  T Item(int index) const {
    int n = 0;
    for (auto c = parent_.ChildNodes().First(); c; c = c.NextSibling())
      if (c.NodeName() == name_ && n++ == index) return T(c);
    return T();
  }
  T Add() const { return T(parent_.AddChild(name_)); }
  // Before the element of that name now at `index` (appended past the end).
  T Insert(int index) const {
    // Two counters are needed: pos is the place among all children, which InsertChild takes, and n
    // the place among those of this name. With displayName, domain, domain and index 1 the match
    // is at pos 2, so the new element goes in there, between the two domains.
    int pos = 0, n = 0;
    for (auto c = parent_.ChildNodes().First(); c; c = c.NextSibling(), ++pos)
      if (c.NodeName() == name_ && n++ == index) return T(parent_.InsertChild(pos, name_));
    return Add();
  }

 private:
  qv::XmlNode parent_;
  std::string name_;
};

class XmlText : public XmlTypedNode {
 public:
  using XmlTypedNode::XmlTypedNode;
  std::string Value() const { return node_.Text(); }
};

// A list of plain texts over XmlTypedList, so that repeated elements such as domain can be used as
// strings. Add and Insert return the new element, already filled, for callers that need the node
// itself.
class XmlStringList {
 public:
  XmlStringList(qv::XmlNode parent, std::string name) : list_(parent, std::move(name)) {}
  int Count() const { return list_.Count(); }
  std::string Item(int index) const { return list_.Item(index).Value(); }
  XmlText Add(const std::string& text) const {
    auto t = list_.Add();
    t.Node().SetText(text, qv::XmlTextForm::Plain);
    return t;
  }
  XmlText Insert(int index, const std::string& text) const {
    auto t = list_.Insert(index);
    t.Node().SetText(text, qv::XmlTextForm::Plain);
    return t;
  }

 private:
  XmlTypedList<XmlText> list_;
};

// incomingServer and outgoingServer share their shape.
class IXMLServerType : public XmlTypedNode {
 public:
  using XmlTypedNode::XmlTypedNode;
  std::string Type() const { return Attr("type"); }
  std::string Hostname() const { return Text("hostname"); }
  // EConvertError when missing or not a whole number.
  int Port() const;
  std::string SocketType() const { return Text("socketType"); }
  std::string Authentication() const { return Text("authentication"); }
  std::string Username() const { return Text("username"); }
  void SetType(const std::string& v) const { SetAttr("type", v); }
  void SetHostname(const std::string& v) const { SetText("hostname", v); }
  void SetPort(int v) const { SetText("port", std::to_string(v)); }
  void SetSocketType(const std::string& v) const { SetText("socketType", v); }
  void SetAuthentication(const std::string& v) const { SetText("authentication", v); }
  void SetUsername(const std::string& v) const { SetText("username", v); }
};
using IXMLincomingServerType = IXMLServerType;
using IXMLoutgoingServerType = IXMLServerType;

class IXMLurlType : public XmlTypedNode {  // documentation, loginPage
 public:
  using XmlTypedNode::XmlTypedNode;
  std::string Url() const { return Attr("url"); }
  void SetUrl(const std::string& v) const { SetAttr("url", v); }
};

class IXMLidType : public XmlTypedNode {  // usernameField, passwordField, loginButton
 public:
  using XmlTypedNode::XmlTypedNode;
  std::string Id() const { return Attr("id"); }
  void SetId(const std::string& v) const { SetAttr("id", v); }
};

class IXMLloginPageInfoType : public IXMLurlType {
 public:
  using IXMLurlType::IXMLurlType;
  std::string Username() const { return Text("username"); }
  void SetUsername(const std::string& v) const { SetText("username", v); }
  IXMLidType UsernameField() const { return IXMLidType(One("usernameField")); }
  IXMLidType PasswordField() const { return IXMLidType(One("passwordField")); }
  IXMLidType LoginButton() const { return IXMLidType(One("loginButton")); }
};

class IXMLwebMailType : public XmlTypedNode {
 public:
  using XmlTypedNode::XmlTypedNode;
  IXMLurlType LoginPage() const { return IXMLurlType(One("loginPage")); }
  IXMLloginPageInfoType LoginPageInfo() const { return IXMLloginPageInfoType(One("loginPageInfo")); }
};

class IXMLemailProviderType : public XmlTypedNode {
 public:
  using XmlTypedNode::XmlTypedNode;
  std::string Id() const { return Attr("id"); }
  void SetId(const std::string& v) const { SetAttr("id", v); }
  XmlStringList Domain() const { return XmlStringList(node_, "domain"); }
  std::string DisplayName() const { return Text("displayName"); }
  std::string DisplayShortName() const { return Text("displayShortName"); }
  void SetDisplayName(const std::string& v) const { SetText("displayName", v); }
  void SetDisplayShortName(const std::string& v) const { SetText("displayShortName", v); }
  XmlTypedList<IXMLServerType> IncomingServer() const { return {node_, "incomingServer"}; }
  IXMLServerType OutgoingServer() const { return IXMLServerType(One("outgoingServer")); }
  IXMLurlType Documentation() const { return IXMLurlType(One("documentation")); }
};

// Entry point of the typed views: a caller goes down from here to the provider, its servers and
// the web mail. The views point into the document, which must outlive them.
class IXMLclientConfigType : public XmlTypedNode {
 public:
  using XmlTypedNode::XmlTypedNode;
  std::string Version() const { return Attr("version"); }
  void SetVersion(const std::string& v) const { SetAttr("version", v); }
  IXMLemailProviderType EmailProvider() const { return IXMLemailProviderType(One("emailProvider")); }
  IXMLwebMailType WebMail() const { return IXMLwebMailType(One("webMail")); }
};

// The root as a clientConfig (null when the root has another name).
IXMLclientConfigType GetclientConfig(const qv::XmlDocument& doc);

}  // namespace qv::gui
