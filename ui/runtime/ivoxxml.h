// The XML implementation a host may install: a factory of documents and the
// node interface through which the XML classes read and change the tree.
// This system installs none (gpIvoxXmlImpl stays null).
#pragma once

struct IvoxXmlPair {
  const char* name;  // null ends an attribute walk
  const char* value;
};

class IIvoxXmlNode {
 public:
  virtual ~IIvoxXmlNode() = default;
  virtual IvoxXmlPair FirstAttribute() = 0;
  virtual IvoxXmlPair NextAttribute() = 0;
  virtual void SetAttribute(const char* name, const char* value) = 0;
  // The child iteration: the first child, then each next, null at the end.
  virtual IIvoxXmlNode* StartChildren() = 0;
  virtual IIvoxXmlNode* NextChild() = 0;
  virtual IIvoxXmlNode* FirstChild() = 0;
  virtual int HasChildNodes() = 0;
  virtual IIvoxXmlNode* LastChild() = 0;
  virtual IIvoxXmlNode* NextSibling() = 0;
  virtual const char* NodeName() = 0;
  virtual void SetNodeName(const char* text) = 0;
  virtual int NodeType() = 0;
  virtual const char* NodeValue() = 0;
  virtual void SetNodeValue(const char* text) = 0;
  virtual IIvoxXmlNode* ParentNode() = 0;
  virtual IIvoxXmlNode* PreviousSibling() = 0;
  virtual const char* ToString() = 0;
  // Document operations.
  virtual const char* ContentType() = 0;
  virtual const char* DocTypeDecl() = 0;
  virtual int BytesTotal() = 0;
  virtual int BytesLoaded() = 0;
  virtual int IgnoreWhite() = 0;
  virtual void Load(const char* url) = 0;
  virtual int Loaded() = 0;
  virtual void ParseXml(const char* text) = 0;
  virtual int Status() = 0;
};

class IIvoxXmlImpl {
 public:
  virtual ~IIvoxXmlImpl() = default;
  // A document from XML text (null: an empty one), or null.
  virtual IIvoxXmlNode* CreateDocument(const char* text) = 0;
};

extern IIvoxXmlImpl* gpIvoxXmlImpl;
