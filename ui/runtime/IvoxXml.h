// The XML, XMLNode and attribute classes: thin wrappers over an installed
// XML implementation. Without one (this system) an XML object has no
// document and its members answer as for a missing node.
#pragma once
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/ivoxxml.h"

// A node wrapper holds its XML object (one reference), so the document its
// node belongs to lives as long as the wrapper.
class IvoxXmlNode : public IvoxObject {
 public:
  IvoxXmlNode(IvoxVirtualFunctionTable_Indices kind, IIvoxXmlNode* node, IvoxValue* document);
  int GetNumGCPointers() const override { return 1 + m_hash.GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override { return i == 0 ? m_pDocument : m_hash.GetGCPointer(i - 1); }
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override;
  void DestroyGCPointers() override;
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  // Every assignment is consumed; only the node's name and value are set.
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
  void PreDestroy() override { m_pNode = nullptr; }
  static void CleanNativeFunctions();
  IIvoxXmlNode* m_pNode;  // not owned (an XML object owns its document)
  IvoxValue* m_pDocument = nullptr;  // the XML object of a node wrapper
};

class IvoxXml : public IvoxXmlNode {
 public:
  // From the text of source when it is a defined string, else from nothing.
  explicit IvoxXml(IvoxValue* source);
  ~IvoxXml() override { DropDocument(); }
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  void PreDestroy() override { DropDocument(); }
  static void CleanNativeFunctions();

 private:
  void DropDocument();
};

class IvoxXmlAttributes : public IvoxObject {
 public:
  IvoxXmlAttributes(IIvoxXmlNode* node, IvoxValue* document);
  int GetNumGCPointers() const override { return 1 + m_hash.GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override { return i == 0 ? m_pDocument : m_hash.GetGCPointer(i - 1); }
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override;
  void DestroyGCPointers() override;
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
  void PreDestroy() override { m_pNode = nullptr; }
  IIvoxXmlNode* m_pNode;
  IvoxValue* m_pDocument = nullptr;
};
