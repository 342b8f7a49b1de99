// A small XML implementation for tests of the XML classes: elements with
// attributes and text nodes, parsed from a strict subset of XML (no
// entities, comments or declarations), serialised back on request.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ui/runtime/ivoxxml.h"

// The type field decides which text a node shows: NodeName answers for an element (1) and
// NodeValue for text (3), and both give null otherwise. The setters store their text whatever the
// type is, so a value set on an element stays hidden.
class TestXmlNode : public IIvoxXmlNode {
 public:
  ~TestXmlNode() override;
  IvoxXmlPair FirstAttribute() override;
  IvoxXmlPair NextAttribute() override;
  void SetAttribute(const char* name, const char* value) override;
  IIvoxXmlNode* StartChildren() override;
  IIvoxXmlNode* NextChild() override;
  // The empty check comes first because front() on an empty vector is undefined; null tells the
  // caller there is no child.
  IIvoxXmlNode* FirstChild() override { return children.empty() ? nullptr : children.front(); }
  int HasChildNodes() override { return !children.empty(); }
  IIvoxXmlNode* LastChild() override { return children.empty() ? nullptr : children.back(); }
  IIvoxXmlNode* NextSibling() override { return Sibling(1); }
  // The pointer is into the node's own string, so it holds only until the name changes or the node
  // is destroyed.
  const char* NodeName() override { return type == 1 ? name.c_str() : nullptr; }
  void SetNodeName(const char* text) override { name = text; }
  int NodeType() override { return type; }
  const char* NodeValue() override { return type == 3 ? value.c_str() : nullptr; }
  void SetNodeValue(const char* text) override { value = text; }
  IIvoxXmlNode* ParentNode() override { return parent; }
  IIvoxXmlNode* PreviousSibling() override { return Sibling(-1); }
  const char* ToString() override;
  const char* ContentType() override { return "text/xml"; }
  const char* DocTypeDecl() override { return nullptr; }
  // BytesTotal and BytesLoaded are fixed and differ on purpose of no load: a caller that swaps
  // them gets 20 for 40.
  int BytesTotal() override { return 40; }
  int BytesLoaded() override { return 20; }
  int IgnoreWhite() override { return 1; }
  // Nothing is opened or parsed here. The address is kept, and Loaded answers 1 from then on
  // unless it was empty.
  void Load(const char* url) override { loadedFrom = url; }
  int Loaded() override { return !loadedFrom.empty(); }
  void ParseXml(const char* text) override;
  int Status() override { return status; }

  std::string name, value;
  int type = 1;  // 1 element, 3 text, 9 document
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<TestXmlNode*> children;  // owned
  TestXmlNode* parent = nullptr;
  std::string loadedFrom;
  int status = 0;
  static inline int sLive = 0;

  TestXmlNode() { ++sLive; }

 private:
  IIvoxXmlNode* Sibling(int step);
  void Serialise(std::string* out) const;
  size_t m_attribute = 0, m_child = 0;
  std::string m_text;
};

class TestXmlImpl : public IIvoxXmlImpl {
 public:
  IIvoxXmlNode* CreateDocument(const char* text) override;
  int documents = 0;
};
