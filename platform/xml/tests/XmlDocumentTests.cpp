/*
 * Exercises the XML document wrapper from parsing and lookup through editing, saving and failure.
 * An XmlNode acts as a handle into its document's tree, so a change made through a node is checked
 * in the text the document or an enclosing node then writes. Two kinds of lookup run through the
 * tests: FindNode only looks and may give a null node, while Child and the by-name index create an
 * element that is missing. Output is compared as exact strings, which pins escaping, CDATA form
 * and child order. Each test builds its own documents, so they can run in any order, and only the
 * last one touches the disk.
 */
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv {
namespace {

// A product reply shaped like the shop's: declaration, namespaced attributes,
// CDATA values, multi-language fields and associations.
const char* kProductReply = R"(<?xml version="1.0" encoding="UTF-8"?>
<prestashop xmlns:xlink="http://www.w3.org/1999/xlink">
<product>
	<id><![CDATA[12]]></id>
	<id_manufacturer xlink:href="http://127.0.0.1/api/manufacturers/3"><![CDATA[3]]></id_manufacturer>
	<price><![CDATA[12.500000]]></price>
	<reference>REF &amp; Co</reference>
	<name>
		<language id="1" xlink:href="http://127.0.0.1/api/languages/1"><![CDATA[Camiseta algodón]]></language>
		<language id="2" xlink:href="http://127.0.0.1/api/languages/2"><![CDATA[Cotton shirt]]></language>
	</name>
	<associations>
		<categories nodeType="category" api="categories">
			<category><id><![CDATA[2]]></id></category>
			<category><id><![CDATA[7]]></id></category>
		</categories>
	</associations>
</product>
</prestashop>
)";

TEST(XmlDocumentTest, ReadsShopReplyFieldsAttributesAndLists) {
  XmlDocument doc = XmlDocument::FromXml(kProductReply);
  XmlNode root = doc.DocumentElement();
  // ASSERT rather than EXPECT: it ends the test here, so the checks below do not pile up failures
  // against a null node.
  ASSERT_FALSE(root.IsNull());
  EXPECT_EQ(root.NodeName(), "prestashop");
  XmlNode product = root.FindNode("product");
  ASSERT_TRUE(product);
  // The by-name index would add an empty element if "id" were missing, so the comparison with "12"
  // is what proves it was found.
  EXPECT_EQ(product.ChildNodes()["id"].Text(), "12");
  EXPECT_EQ(product.FindNode("price").NodeValue(), "12.500000");
  // The reply holds the entity &amp;, and the reader sees the decoded character.
  EXPECT_EQ(product.FindNode("reference").Text(), "REF & Co");
  EXPECT_EQ(product.FindNode("id_manufacturer").Attribute("xlink:href"), "http://127.0.0.1/api/manufacturers/3");
  // An element whose only content is CDATA counts as a text element; "name" holds language
  // elements, so it does not.
  EXPECT_TRUE(product.FindNode("id").IsTextElement());
  EXPECT_FALSE(product.FindNode("name").IsTextElement());

  // Whitespace between elements is not kept: a list's children are its elements.
  XmlNodeList languages = product.FindNode("name").ChildNodes();
  ASSERT_EQ(languages.Count(), 2);
  EXPECT_EQ(languages[1].Attribute("id"), "2");
  EXPECT_EQ(languages[0].Text(), "Camiseta algodón");
  EXPECT_EQ(languages[0].AttributeCount(), 2);
  // Attributes keep the order of the source: "id" is at 0 and "xlink:href", with its prefix as
  // part of the name, at 1.
  EXPECT_EQ(languages[0].AttributeName(1), "xlink:href");

  XmlNode categories = product.Child("associations").Child("categories");
  std::vector<std::string> ids;
  for (XmlNode c : categories.ChildNodes()) ids.push_back(c.Child("id").Text());
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "7"}));
  // Both children are named "category", and the search by name gives the first, 0. The search by
  // node tells them apart, so the last one gives 1.
  EXPECT_EQ(categories.ChildNodes().IndexOf("category"), 0);
  EXPECT_EQ(categories.ChildNodes().IndexOf(categories.ChildNodes().Last()), 1);
  EXPECT_EQ(categories.ChildNodes().Last().ParentNode(), categories);
  // Two children make 0 and 1 the valid positions. The index raises on both sides of that range
  // instead of giving a null node.
  EXPECT_THROW(categories.ChildNodes()[2], EListError);
  EXPECT_THROW(categories.ChildNodes()[-1], EListError);
}

TEST(XmlDocumentTest, MissingChildIsCreatedOnDemandAtTheEnd) {
  XmlDocument doc = XmlDocument::FromXml("<prestashop><product><id>5</id></product></prestashop>");
  XmlNode product = doc.DocumentElement().Child("product");

  // FindNode looks without creating.
  EXPECT_TRUE(product.FindNode("quantity").IsNull());
  // The count is still 1, which proves that the failed look-up above added nothing.
  EXPECT_EQ(product.ChildNodes().Count(), 1);

  // Reading a missing field gives empty text and leaves an empty element.
  EXPECT_EQ(product.ChildNodes()["quantity"].Text(), "");
  ASSERT_EQ(product.ChildNodes().Count(), 2);
  EXPECT_EQ(product.ChildNodes().Last().NodeName(), "quantity");

  // Asking again returns the same node rather than a second one.
  product.Child("quantity").SetText("8", XmlTextForm::Plain);
  EXPECT_EQ(product.ChildNodes().Count(), 2);
  EXPECT_EQ(doc.DocumentElement().Xml(),
            "<prestashop><product><id>5</id><quantity>8</quantity></product></prestashop>");

  // A name that only a text node or a processing instruction could carry
  // never matches: only elements are found.
  XmlDocument mixed = XmlDocument::FromXml("<a>text<b/></a>");
  // The text and the element b are both children here, so mixed content counts 2; only whitespace
  // between elements is dropped.
  EXPECT_EQ(mixed.DocumentElement().ChildNodes().Count(), 2);
  EXPECT_EQ(mixed.DocumentElement().ChildNodes()[0].NodeType(), XmlNodeType::Text);
  EXPECT_EQ(mixed.DocumentElement().Text(), "text");
}

TEST(XmlDocumentTest, WritesTextAsCDataOrPlainAndReadsItBack) {
  struct Case {
    std::string value;
    XmlTextForm form;
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"12.5", XmlTextForm::CData, "<f><![CDATA[12.5]]></f>"},
      {"a < b & c", XmlTextForm::Plain, "<f>a &lt; b &amp; c</f>"},
      {"a < b & c", XmlTextForm::CData, "<f><![CDATA[a < b & c]]></f>"},
      {"", XmlTextForm::CData, "<f><![CDATA[]]></f>"},
      {"Ñandú €", XmlTextForm::CData, "<f><![CDATA[Ñandú €]]></f>"},
      // A CDATA section cannot hold its own end mark: it is split in two.
      {"x]]>y", XmlTextForm::CData, "<f><![CDATA[x]]]]><![CDATA[>y]]></f>"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    XmlNode f = doc.CreateDocumentElement("f");
    // A first value is set so that the next call has something to replace; if SetText appended,
    // the count of 1 below would fail.
    f.SetText("old");
    f.SetText(c.value, c.form);
    // The count is 1 for "x]]>y" as well: in the tree it is one text node, and the split into two
    // sections appears only in the written text.
    EXPECT_EQ(f.ChildNodes().Count(), 1) << c.value;
    EXPECT_EQ(f.Xml(), c.xml) << c.value;
    XmlDocument back = XmlDocument::FromXml(f.Xml());
    // For the split value the reader has to join "x]]" and ">y" from two sections to give back
    // "x]]>y".
    EXPECT_EQ(back.DocumentElement().Text(), c.value);
  }

  // Setting the text of an element replaces its child elements too.
  XmlDocument doc = XmlDocument::FromXml("<a><b>1</b><c/></a>");
  doc.DocumentElement().SetText("v", XmlTextForm::Plain);
  EXPECT_EQ(doc.DocumentElement().Xml(), "<a>v</a>");
}

TEST(XmlDocumentTest, SavesWithOrWithoutDeclaration) {
  XmlDocument doc;
  XmlNode root = doc.CreateDocumentElement("prestashop");
  XmlNode m = root.AddChild("manufacturer");
  m.Child("name").SetText("Marca");
  m.Child("active").SetText("1");
  // A double quote inside the value would end the attribute early, so it has to be written as
  // &quot;.
  m.SetAttribute("id", "x\"y");

  const std::string body = R"(<prestashop><manufacturer id="x&quot;y"><name><![CDATA[Marca]]></name>)"
                           R"(<active><![CDATA[1]]></active></manufacturer></prestashop>)";
  EXPECT_EQ(root.Xml(), body);
  // Without a declaration the whole document is written exactly as its document element, with no
  // newline added at the end.
  EXPECT_EQ(doc.SaveToXML({.declaration = false}), body);
  EXPECT_EQ(doc.SaveToXML(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body);

  const std::string indented = doc.SaveToXML({.declaration = false, .indent = true});
  EXPECT_NE(indented.find("\n\t<manufacturer"), std::string::npos);
  // Indenting adds whitespace between elements only. Loading drops it again, so the reloaded tree
  // writes the same compact body.
  EXPECT_EQ(XmlDocument::FromXml(indented).DocumentElement().Xml(), body);

  // A reloaded document keeps no declaration node of its own, so saving it
  // again gives exactly one declaration.
  XmlDocument again = XmlDocument::FromXml(doc.SaveToXML());
  const std::string text = again.SaveToXML();
  EXPECT_EQ(text.find("<?xml"), 0u);
  // The search starts at 1 to step past the declaration found at 0; a second one anywhere later
  // would be a duplicate.
  EXPECT_EQ(text.find("<?xml", 1), std::string::npos);
}

TEST(XmlDocumentTest, ChangesTheChildList) {
  XmlDocument doc = XmlDocument::FromXml(
      "<product><manufacturer_name>M</manufacturer_name><position_in_category>1</position_in_category>"
      "<associations><product_option_values><product_option_value><id>4</id></product_option_value>"
      "</product_option_values></associations></product>");
  XmlNode product = doc.DocumentElement();

  EXPECT_TRUE(product.RemoveChild("manufacturer_name"));
  EXPECT_FALSE(product.RemoveChild("quantity"));  // absent: nothing changes
  EXPECT_EQ(product.ChildNodes().Count(), 2);

  XmlNode values = product.Child("associations").Child("product_option_values");
  // InsertChild returns the new node, so its id can be filled in the same chain. Position 0 puts 9
  // ahead of the existing 4.
  values.InsertChild(0, "product_option_value").Child("id").SetText("9", XmlTextForm::Plain);
  EXPECT_EQ(values.Xml(),
            "<product_option_values><product_option_value><id>9</id></product_option_value>"
            "<product_option_value><id>4</id></product_option_value></product_option_values>");
  // With two children, positions 0 to 2 can take an insert: 2 equals the count and appends, while
  // 3 would leave a gap and raises.
  EXPECT_THROW(values.InsertChild(3, "x"), EListError);
  values.InsertChild(2, "last");
  EXPECT_EQ(values.ChildNodes().Last().NodeName(), "last");

  values.ChildNodes().Delete(0);
  // The list was 9, 4, last; deleting position 0 moves the element with id 4 to the front.
  EXPECT_EQ(values.ChildNodes()[0].Child("id").Text(), "4");
  EXPECT_THROW(values.ChildNodes().Delete(5), EListError);

  // A node that belongs elsewhere is not removed.
  EXPECT_FALSE(product.RemoveChild(values.ChildNodes()[0]));
  // The same node that "product" refused is removed once its own parent is asked.
  EXPECT_TRUE(values.RemoveChild(values.ChildNodes()[0]));

  values.ClearChildNodes();
  EXPECT_FALSE(values.HasChildNodes());

  XmlNode pos = product.FindNode("position_in_category");
  pos.SetAttribute("a", "1");
  // Setting a name again overwrites its value, so the count stays at 1 and "2" is read back.
  pos.SetAttribute("a", "2");
  EXPECT_EQ(pos.AttributeCount(), 1);
  EXPECT_EQ(pos.Attribute("a"), "2");
  EXPECT_TRUE(pos.RemoveAttribute("a"));
  EXPECT_FALSE(pos.RemoveAttribute("a"));
  EXPECT_FALSE(pos.HasAttribute("a"));
  // A missing attribute reads as empty text, the same as one set to "", so HasAttribute is needed
  // to tell the two apart.
  EXPECT_EQ(pos.Attribute("a"), "");
}

TEST(XmlDocumentTest, MalformedTextRaisesWithOffset) {
  struct Case {
    std::string text;
    // The lowest offset accepted, not the exact one, since a parser may report an error at or
    // after the place it starts. In the mismatched prestashop case the two opening tags take 12 +
    // 9 = 21 characters, so 22 lies just inside the wrong closing tag. The upper bound is the
    // length of the text, which leaves 0 as the only answer for empty input.
    std::ptrdiff_t min_offset;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"   ", 0},
      {"not xml at all", 0},
      {"<prestashop><product></prestashop>", 22},
      {"<a><b></a>", 6},
      {"<a x=\"1></a>", 0},
      {"<a/><b/>", 4},
      {"<a></a><b></b>", 7},
      {"<a><![CDATA[x</a>", 3},
  };
  for (const Case& c : cases) {
    // The document starts with content, so the checks after the failed load show that the old tree
    // is gone too, and not merely that nothing was loaded.
    XmlDocument doc = XmlDocument::FromXml("<ok/>");
    try {
      doc.LoadFromXML(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EXmlError& e) {
      EXPECT_GE(e.Offset(), c.min_offset) << c.text;
      EXPECT_LE(e.Offset(), static_cast<std::ptrdiff_t>(c.text.size())) << c.text;
      // The offset in the message must be the same number as Offset(), so a log line alone is
      // enough to find the spot.
      EXPECT_NE(std::string(e.what()).find("at offset " + std::to_string(e.Offset())), std::string::npos);
    }
    EXPECT_TRUE(doc.IsEmpty()) << c.text;
    EXPECT_TRUE(doc.DocumentElement().IsNull());
  }
}

TEST(XmlDocumentTest, ReadsOtherEncodingsAsUtf8) {
  // Byte-order mark, then a Latin-1 document with "ñ" as one byte.
  XmlDocument bom = XmlDocument::FromXml("\xEF\xBB\xBF<a>\xC3\xB1</a>");
  // Both documents give the same UTF-8 text: here the two bytes C3 B1 pass through, and below the
  // single byte F1 is converted because the declaration names its encoding.
  EXPECT_EQ(bom.DocumentElement().Text(), "ñ");
  XmlDocument latin = XmlDocument::FromXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xF1</a>");
  EXPECT_EQ(latin.DocumentElement().Text(), "ñ");
}

TEST(XmlDocumentTest, NullNodeReadsEmptyAndRefusesChanges) {
  XmlDocument empty;
  XmlNode none = empty.DocumentElement();
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(none.Text(), "");
  EXPECT_EQ(none.NodeName(), "");
  EXPECT_EQ(none.Attribute("id"), "");
  EXPECT_EQ(none.ChildNodes().Count(), 0);
  EXPECT_TRUE(none.FindNode("x").IsNull());
  EXPECT_EQ(none.Xml(), "");
  // Reading from a null node is harmless, but Child would have to create the element and there is
  // no parent to hold it, so it raises where FindNode gives null.
  EXPECT_THROW(none.Child("x"), EXmlError);
  EXPECT_THROW(none.SetText("x"), EXmlError);
  EXPECT_THROW(none.SetAttribute("a", "b"), EXmlError);

  // A text node takes a new value but no children.
  XmlDocument doc = XmlDocument::FromXml("<a>t</a>");
  XmlNode text = doc.DocumentElement().ChildNodes()[0];
  EXPECT_THROW(text.AddChild("x"), EXmlError);
  // The change goes through the handle to the text node itself, and the document writes the new
  // value.
  text.SetNodeValue("u");
  EXPECT_EQ(doc.DocumentElement().Xml(), "<a>u</a>");

  // A document holds one document element, and no text or attributes.
  XmlNode document(doc.Raw());
  // "a" is already the document element, so a second is refused whether appended or inserted. The
  // same AddChild succeeds on the fresh document below, which has none yet.
  EXPECT_THROW(document.AddChild("second"), EXmlError);
  EXPECT_THROW(document.InsertChild(0, "second"), EXmlError);
  EXPECT_THROW(document.SetText("x"), EXmlError);
  EXPECT_THROW(document.SetAttribute("a", "b"), EXmlError);
  EXPECT_EQ(doc.DocumentElement().Xml(), "<a>u</a>");
  XmlDocument fresh;
  EXPECT_EQ(XmlNode(fresh.Raw()).AddChild("root").NodeName(), "root");
  EXPECT_EQ(fresh.DocumentElement().NodeName(), "root");
}

TEST(XmlDocumentTest, FilesCopiesAndMoves) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv_xml_" + std::to_string(::getpid()));
  // The process id in the folder name keeps test runs going on at the same time from sharing
  // files.
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "doc.xml").string();

  XmlDocument doc = XmlDocument::FromXml(kProductReply);
  doc.SaveToFile(path);
  XmlDocument loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.SaveToXML(), doc.SaveToXML());
  EXPECT_THROW(loaded.LoadFromFile((dir / "missing.xml").string()), EFileError);
  // The parent folders do not exist and saving does not create them, so it raises.
  EXPECT_THROW(doc.SaveToFile((dir / "no" / "such" / "dir.xml").string()), EFileError);

  // A clone is independent of its source.
  XmlDocument copy = doc.Clone();
  copy.DocumentElement().Child("product").Child("id").SetText("99");
  EXPECT_EQ(doc.DocumentElement().Child("product").Child("id").Text(), "12");
  EXPECT_EQ(copy.DocumentElement().Child("product").Child("id").Text(), "99");

  // Moving a document keeps the handles into it valid.
  XmlNode id = copy.DocumentElement().Child("product").Child("id");
  XmlDocument moved = std::move(copy);
  EXPECT_EQ(id.Text(), "99");
  // Node equality is about identity: the handle taken before the move and the one looked up
  // afterwards must refer to the same node, not to two with equal text.
  EXPECT_EQ(moved.DocumentElement().Child("product").Child("id"), id);

  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
