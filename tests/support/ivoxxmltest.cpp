/*
 * Parses simple XML into a tree of nodes and writes such a tree back as text. CreateDocument makes
 * a type 9 root, and ParseXml lets Parser append elements and type 3 text nodes below it. A parent
 * owns its children and deletes them. Each node keeps one cursor for attributes and one for
 * children, which the First and Start calls rewind and the Next calls advance.
 */
#include "support/ivoxxmltest.h"

#include <cctype>

namespace {
struct Parser {
  const char* p;
  void Space() {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  std::string Name() {
    std::string n;
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == ':' || *p == '-')) n += *p++;
    return n;
  }
  // Children of parent up to its closing tag (or the end); false on a fault.
  bool Content(TestXmlNode* parent) {
    while (*p) {
      if (p[0] == '<' && p[1] == '/') {
        p += 2;
        // The name only moves the position on; any closing tag ends the current level and returns
        // to the parent's Content call.
        Name();
        Space();
        if (*p != '>') return false;
        ++p;
        return true;
      }
      auto* node = new TestXmlNode();
      node->parent = parent;
      // Attached before it is parsed, so a node left half-built by a fault is still deleted with
      // its parent.
      parent->children.push_back(node);
      if (*p == '<') {
        ++p;
        node->name = Name();
        if (node->name.empty()) return false;
        for (;;) {
          Space();
          if (*p == '/' && p[1] == '>') {
            p += 2;
            break;
          }
          if (*p == '>') {
            ++p;
            // An open tag recurses, and the nested call consumes the matching closing tag.
            if (!Content(node)) return false;
            break;
          }
          std::string a = Name();
          if (a.empty() || *p != '=' || (p[1] != '"' && p[1] != '\'')) return false;
          const char quote = p[1];
          p += 2;
          std::string v;
          while (*p && *p != quote) v += *p++;
          if (*p != quote) return false;
          ++p;
          node->attributes.push_back({a, v});
        }
      } else {
        node->type = 3;
        while (*p && *p != '<') node->value += *p++;
      }
    }
    // Reaching the end of the text counts as success at every depth.
    return true;
  }
};
}  // namespace

TestXmlNode::~TestXmlNode() {
  for (TestXmlNode* c : children) delete c;
  --sLive;
}

IvoxXmlPair TestXmlNode::FirstAttribute() {
  m_attribute = 0;
  return NextAttribute();
}
IvoxXmlPair TestXmlNode::NextAttribute() {
  if (m_attribute >= attributes.size()) return {nullptr, nullptr};
  const auto& a = attributes[m_attribute++];
  // The pointers lead into the stored strings, so they hold only until the attributes change.
  return {a.first.c_str(), a.second.c_str()};
}
void TestXmlNode::SetAttribute(const char* n, const char* v) {
  for (auto& a : attributes)
    if (a.first == n) {
      a.second = v;
      return;
    }
  attributes.push_back({n, v});
}
IIvoxXmlNode* TestXmlNode::StartChildren() {
  m_child = 0;
  return NextChild();
}
IIvoxXmlNode* TestXmlNode::NextChild() { return m_child < children.size() ? children[m_child++] : nullptr; }
IIvoxXmlNode* TestXmlNode::Sibling(int step) {
  if (!parent) return nullptr;
  const auto& list = parent->children;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) {
      // Signed, because a step of -1 from index 0 gives -1, which answers null.
      const long j = long(i) + step;
      return j >= 0 && j < long(list.size()) ? list[size_t(j)] : nullptr;
    }
  return nullptr;
}
void TestXmlNode::Serialise(std::string* out) const {
  if (type == 3) {
    *out += value;
    return;
  }
  // A document node skips the tags and writes only its children.
  if (type == 1) {
    *out += "<" + name;
    for (const auto& a : attributes) *out += " " + a.first + "=\"" + a.second + "\"";
    if (children.empty()) {
      *out += "/>";
      return;
    }
    *out += ">";
  }
  for (const TestXmlNode* c : children) c->Serialise(out);
  if (type == 1) *out += "</" + name + ">";
}
const char* TestXmlNode::ToString() {
  m_text.clear();
  Serialise(&m_text);
  // The text lives in this node and is overwritten by its next ToString.
  return m_text.c_str();
}
void TestXmlNode::ParseXml(const char* text) {
  for (TestXmlNode* c : children) delete c;
  children.clear();
  // Null parses as empty text, giving status 0 and no children. After a fault the status is -1 and
  // the nodes read so far stay.
  Parser parser{text ? text : ""};
  status = parser.Content(this) ? 0 : -1;
}

IIvoxXmlNode* TestXmlImpl::CreateDocument(const char* text) {
  ++documents;
  auto* doc = new TestXmlNode();
  doc->type = 9;
  doc->ParseXml(text);
  return doc;
}
