/*
 * Wraps libxml2 for the readers of document forms: a text is parsed into an owned tree, and the
 * other functions only read its nodes. Names are matched without their prefix and without regard
 * to ASCII case. LocalName returns a view into the tree, so the XmlDocument must outlive it, while
 * Attribute returns a copy.
 */
#include "subtitle/markup_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <climits>

namespace quilldeck {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (Lower(a[k]) != Lower(b[k])) return false;
  }
  return true;
}

std::string_view WithoutPrefix(const xmlChar* name) {
  if (name == nullptr) return {};
  std::string_view text(reinterpret_cast<const char*>(name));
  // A prefix the document never declared stays in the name.
  const size_t colon = text.rfind(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

int Size(std::string_view text) {
  // A text beyond INT_MAX bytes is cut there; a plain cast could turn its length negative.
  return text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}

}  // namespace

XmlDocument ParseHtmlText(std::string_view text) {
  constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                           HTML_PARSE_IGNORE_ENC;
  return XmlDocument(htmlReadMemory(text.data(), Size(text), nullptr, "UTF-8", kOptions));
}

XmlDocument ParseXmlText(std::string_view text) {
  // XML_PARSE_NOCDATA turns CDATA sections into plain text nodes, so a walk meets one kind of
  // text.
  constexpr int kOptions = XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET |
                           XML_PARSE_IGNORE_ENC | XML_PARSE_NOCDATA;
  return XmlDocument(xmlReadMemory(text.data(), Size(text), nullptr, "UTF-8", kOptions));
}

std::string_view LocalName(const xmlNode* node) {
  return WithoutPrefix(node->name);
}

bool IsElement(const xmlNode* node, std::string_view local_name) {
  return node->type == XML_ELEMENT_NODE && EqualNoCase(LocalName(node), local_name);
}

std::optional<std::string> Attribute(const xmlNode* node, std::string_view local_name) {
  if (node->type != XML_ELEMENT_NODE) return std::nullopt;
  for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    if (!EqualNoCase(WithoutPrefix(attr->name), local_name)) continue;
    // The value can be split over several child nodes, so they are joined; an attribute without
    // any yields an empty string, not nullopt.
    std::string value;
    for (const xmlNode* child = attr->children; child != nullptr; child = child->next) {
      if (child->content != nullptr) value += reinterpret_cast<const char*>(child->content);
    }
    return value;
  }
  return std::nullopt;
}

int SourceLine(const xmlNode* node) {
  const long line = xmlGetLineNo(node);
  return line > 0 && line < INT_MAX ? static_cast<int>(line) : 0;
}

const xmlNode* NextInDocument(const xmlNode* node, const xmlNode* root, bool skip_children) {
  // Only elements are entered: the child of an entity reference is the entity's declaration,
  // outside the subtree.
  if (!skip_children && node->type == XML_ELEMENT_NODE && node->children != nullptr) return node->children;
  // Climbs to the nearest ancestor with a next sibling; testing for `root` first keeps its own
  // siblings out.
  while (node != nullptr && node != root) {
    if (node->next != nullptr) return node->next;
    node = node->parent;
  }
  return nullptr;
}

}  // namespace quilldeck
