// The XML, XMLNode and attribute wrappers.
#include "ui/runtime/IvoxXml.h"

#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxWordTable.h"
#include "ui/runtime/Ivox_local.h"

// Gives scripts XML documents, nodes and attributes as counted wrapper objects. A member name goes
// through kXmlMembers to a code; a property is then answered from the node behind m_pNode, while a
// method code gives a native function that finds its object again from self. Tree steps such as
// firstChild build a new wrapper for the node they reach. Node and attribute wrappers hold a
// reference to their XML object, which alone deletes the document. IvoxXml tries the node members
// first, then its own. While gpIvoxXmlImpl is null, a new IvoxXml gets no document and lookups
// take their null-node branches.
IIvoxXmlImpl* gpIvoxXmlImpl = nullptr;

namespace {
// Codes 1 to 16 are node members and 100 to 112 document members. The two lookups split them by
// range, so a new code must stay on its side: at most kToString for nodes, at least kContentType
// for documents.
enum : s32 {
  kAppendChild = 1, kAttributes, kChildNodes, kCloneNode, kFirstChild, kHasChildNodes, kInsertBefore, kLastChild,
  kNextSibling, kNodeName, kNodeType, kNodeValue, kParentNode, kPreviousSibling, kRemoveNode, kToString,
  kContentType = 100, kCreateElement, kCreateTextNode, kDocTypeDecl, kGetBytesTotal, kGetBytesLoaded, kIgnoreWhite,
  kLoad, kLoaded, kParseXml, kSend, kSendAndLoad, kStatus
};
// The table needs a power of two of slots, at least twice the entries: 29 entries need 58, so 64
// fits. More than 32 entries would need 128.
constexpr ivoxwords::Table<29, 64> kXmlMembers{std::array<IvoxWordEntry, 29>{{
    {"appendChild", kAppendChild},     {"attributes", kAttributes},       {"childNodes", kChildNodes},
    {"cloneNode", kCloneNode},         {"firstChild", kFirstChild},       {"hasChildNodes", kHasChildNodes},
    {"insertBefore", kInsertBefore},   {"lastChild", kLastChild},         {"nextSibling", kNextSibling},
    {"nodeName", kNodeName},           {"nodeType", kNodeType},           {"nodeValue", kNodeValue},
    {"parentNode", kParentNode},       {"previousSibling", kPreviousSibling}, {"removeNode", kRemoveNode},
    {"toString", kToString},           {"contentType", kContentType},     {"createElement", kCreateElement},
    {"createTextNode", kCreateTextNode}, {"docTypeDecl", kDocTypeDecl},   {"getBytesTotal", kGetBytesTotal},
    {"getBytesLoaded", kGetBytesLoaded}, {"ignoreWhite", kIgnoreWhite},   {"load", kLoad},
    {"loaded", kLoaded},               {"parseXml", kParseXml},           {"send", kSend},
    {"sendAndLoad", kSendAndLoad},     {"status", kStatus},
}}};

// The kind is tested before the static cast, so null or an object of another kind comes back as
// null.
IvoxXmlNode* AsNode(IvoxValue* v) {
  return v && v->isKind(IvoxVFT_XmlNode) ? static_cast<IvoxXmlNode*>(v) : nullptr;
}
IvoxXml* AsXml(IvoxValue* v) { return v && v->isKind(IvoxVFT_Xml) ? static_cast<IvoxXml*>(v) : nullptr; }
// The XML object a wrapper of self's tree holds.
IvoxValue* DocumentOf(const IvoxXmlNode* self) {
  // An XML object has a null m_pDocument, since a counted reference to itself would keep it alive,
  // so it is returned as its own document.
  return self->getVtblIndex() == IvoxVFT_Xml ? const_cast<IvoxXmlNode*>(self) : self->m_pDocument;
}
IvoxValue* Text(const char* t) { return IvoxString::Create(t ? t : "null"); }

IvoxValue* Nothing(IvoxValue*, int) { return gpUndefinedValue; }
IvoxValue* HasChildNodes(IvoxValue* self, int) {
  if (AsXml(self)) return IvoxBoolean::Create(false);  // a document answers false
  IvoxXmlNode* n = AsNode(self);
  if (!n) return gpUndefinedValue;
  return IvoxBoolean::Create(n->m_pNode && n->m_pNode->HasChildNodes() != 0);
}
IvoxValue* NodeToString(IvoxValue* self, int) {
  IvoxXmlNode* n = AsNode(self);
  if (!n) return gpUndefinedValue;
  return Text(n->m_pNode ? n->m_pNode->ToString() : nullptr);
}
// Without a document, or on another kind of object, the answer is the number 0 rather than
// undefined.
template <bool Total>
IvoxValue* Bytes(IvoxValue* self, int) {
  IvoxXml* x = AsXml(self);
  if (!x || !x->m_pNode) return IvoxInteger::Create(0);
  return IvoxInteger::Create(Total ? x->m_pNode->BytesTotal() : x->m_pNode->BytesLoaded());
}
template <bool Parse>
IvoxValue* LoadOrParse(IvoxValue* self, int argc) {
  IvoxXml* x = AsXml(self);
  IvoxValue* a = argc > 0 ? IvoxArg(0, argc) : nullptr;
  // Needs an XML object with a document and a string as first argument; otherwise the call does
  // nothing. The script gets undefined in both cases, so the result does not tell whether the text
  // was taken.
  if (x && x->m_pNode && a && a->isString()) {
    if (Parse)
      x->m_pNode->ParseXml(static_cast<IvoxString*>(a)->str.c_str());
    else
      x->m_pNode->Load(static_cast<IvoxString*>(a)->str.c_str());
  }
  return gpUndefinedValue;
}

// Node methods by code: appendChild, cloneNode, hasChildNodes, insertBefore,
// removeNode, toString.
IvoxNativeFunction* s_nodeMethods[6] = {};
IvoxNativeFunction* s_xmlMethods[4] = {};
// Ties each method code to its slot in s_nodeMethods. The default branch can stand for toString
// because objectMemberLookup answers the ten property codes itself and passes on only the six
// method codes.
IvoxValue* NodeMethod(s32 code) {
  switch (code) {
    case kAppendChild: return IvoxMethod(s_nodeMethods[0], Nothing);
    case kCloneNode: return IvoxMethod(s_nodeMethods[1], Nothing);
    case kHasChildNodes: return IvoxMethod(s_nodeMethods[2], HasChildNodes);
    case kInsertBefore: return IvoxMethod(s_nodeMethods[3], Nothing);
    case kRemoveNode: return IvoxMethod(s_nodeMethods[4], Nothing);
    default: return IvoxMethod(s_nodeMethods[5], NodeToString);
  }
}

// Each call makes a new wrapper, so reading firstChild twice gives two distinct objects.
IvoxValue* Wrap(IIvoxXmlNode* node, IvoxValue* document) {
  return node ? new IvoxXmlNode(IvoxVFT_XmlNode, node, document) : gpUndefinedValue;
}
}  // namespace

IvoxXmlNode::IvoxXmlNode(IvoxVirtualFunctionTable_Indices kind, IIvoxXmlNode* node, IvoxValue* document)
    : IvoxObject(8, kind), m_pNode(node), m_pDocument(document) {
  if (m_pDocument) m_pDocument->AddRef();
}
void IvoxXmlNode::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  if (m_pDocument) visit(m_pDocument);
  m_hash.VisitGCPointers(visit);
}
void IvoxXmlNode::DestroyGCPointers() {
  // The field is cleared before Release, so if that call leads back here the document is not
  // released twice.
  if (IvoxValue* d = m_pDocument) {
    m_pDocument = nullptr;
    d->Release();
  }
  m_hash.DestroyGCPointers();
}

IvoxValue* IvoxXmlNode::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? kXmlMembers.Find(name->c_str(), name->Size()) : nullptr;
  // Document codes give null here, which lets IvoxXml::objectMemberLookup go on to answer them.
  if (!e || e->id > kToString) return nullptr;
  IIvoxXmlNode* n = m_pNode;
  IvoxValue* doc = DocumentOf(this);
  switch (e->id) {
    case kAttributes: {
      auto* a = new IvoxXmlAttributes(n, doc);
      // Copies the attributes into the new object's own table as they are now. The walk ends at
      // the first pair that lacks a name or a value.
      if (n)
        for (IvoxXmlPair p = n->FirstAttribute(); p.name && p.value; p = n->NextAttribute())
          a->m_hash.Set(KivStringC(p.name), IvoxString::Create(p.value));
      return a;
    }
    case kChildNodes: {
      if (!n) return gpUndefinedValue;
      auto* list = new IvoxArray();
      // The list is held by a reference while it is filled; that reference is dropped before the
      // return, so the caller gets the list without it.
      list->AddRef();
      // The next child is asked of n, not of c, so nothing in this loop may start another child
      // walk on n.
      for (IIvoxXmlNode* c = n->StartChildren(); c; c = n->NextChild()) list->set(list->Length(), Wrap(c, doc));
      list->Release();
      return list;
    }
    case kFirstChild: return n ? Wrap(n->FirstChild(), doc) : gpUndefinedValue;
    case kLastChild: return n ? Wrap(n->LastChild(), doc) : gpUndefinedValue;
    case kNextSibling: return n ? Wrap(n->NextSibling(), doc) : gpUndefinedValue;
    case kPreviousSibling: return n ? Wrap(n->PreviousSibling(), doc) : gpUndefinedValue;
    case kParentNode: return n ? Wrap(n->ParentNode(), doc) : gpUndefinedValue;
    case kNodeName: return Text(n ? n->NodeName() : nullptr);
    case kNodeValue: return Text(n ? n->NodeValue() : nullptr);
    case kNodeType: return n ? IvoxInteger::Create(n->NodeType()) : gpUndefinedValue;
    default: return NodeMethod(e->id);
  }
}

int IvoxXmlNode::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  // Names are compared without regard to case here, while the lookup is exact. An XML object fails
  // the kind test, so assigning to its name or value changes nothing.
  if (getVtblIndex() == IvoxVFT_XmlNode && m_pNode && value && value->isString()) {
    const char* text = static_cast<IvoxString*>(value)->str.c_str();
    if (Ivox_stricmp(name->c_str(), "NodeName") == 0) m_pNode->SetNodeName(text);
    if (Ivox_stricmp(name->c_str(), "NodeValue") == 0) m_pNode->SetNodeValue(text);
  }
  return 1;
}

void IvoxXmlNode::CleanNativeFunctions() { IvoxCleanMethods(s_nodeMethods); }

IvoxXml::IvoxXml(IvoxValue* source) : IvoxXmlNode(IvoxVFT_Xml, nullptr, nullptr) {
  if (!gpIvoxXmlImpl) return;
  m_pNode = gpIvoxXmlImpl->CreateDocument(
      source && source->isString() ? static_cast<IvoxString*>(source)->str.c_str() : nullptr);
}

// Runs from PreDestroy and again from the destructor; the null left by the first run makes the
// second delete nothing.
void IvoxXml::DropDocument() {
  IIvoxXmlNode* d = m_pNode;
  m_pNode = nullptr;
  delete d;
}

IvoxValue* IvoxXml::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  IvoxValue* v = IvoxXmlNode::objectMemberLookup(self, name);
  // An undefined answer also falls through. Without a document, firstChild is undefined at first,
  // then its code 5 is below 100 and the result is null. nodeName stops here instead, because Text
  // turns the missing name into a defined string.
  if (v && v->isDefined()) return v;
  const IvoxWordEntry* e = self ? kXmlMembers.Find(name->c_str(), name->Size()) : nullptr;
  if (!e || e->id < kContentType) return nullptr;
  IIvoxXmlNode* d = m_pNode;
  switch (e->id) {
    case kContentType: return Text(d ? d->ContentType() : nullptr);
    case kDocTypeDecl: return Text(d ? d->DocTypeDecl() : nullptr);
    case kIgnoreWhite: return d ? IvoxBoolean::Create(d->IgnoreWhite() != 0) : gpUndefinedValue;
    case kLoaded: return d ? IvoxBoolean::Create(d->Loaded() != 0) : gpUndefinedValue;
    case kStatus: return d ? IvoxInteger::Create(d->Status()) : gpUndefinedValue;
    case kGetBytesTotal: return IvoxMethod(s_xmlMethods[0], Bytes<true>);
    case kGetBytesLoaded: return IvoxMethod(s_xmlMethods[1], Bytes<false>);
    case kLoad: return IvoxMethod(s_xmlMethods[2], LoadOrParse<false>);
    case kParseXml: return IvoxMethod(s_xmlMethods[3], LoadOrParse<true>);
    default: return nullptr;
  }
}

void IvoxXml::CleanNativeFunctions() { IvoxCleanMethods(s_xmlMethods); }

// The reference to the XML object keeps the document behind m_pNode alive while a script holds
// only the attributes.
IvoxXmlAttributes::IvoxXmlAttributes(IIvoxXmlNode* node, IvoxValue* document)
    : IvoxObject(8, IvoxVFT_XmlAttributes), m_pNode(node), m_pDocument(document) {
  if (m_pDocument) m_pDocument->AddRef();
}
void IvoxXmlAttributes::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  if (m_pDocument) visit(m_pDocument);
  m_hash.VisitGCPointers(visit);
}
void IvoxXmlAttributes::DestroyGCPointers() {
  if (IvoxValue* d = m_pDocument) {
    m_pDocument = nullptr;
    d->Release();
  }
  m_hash.DestroyGCPointers();
}

int IvoxXmlAttributes::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  // Writes through to the node; the copy in m_hash, taken at lookup, stays as it was.
  if (m_pNode && value && value->isString()) m_pNode->SetAttribute(name->c_str(), static_cast<IvoxString*>(value)->str.c_str());
  return 1;
}
