// The pieces of libxml2 that the readers of document forms (SAMI through its HTML parser, TTML through
// its XML parser) share: the parsed document as an owned object, names without their namespace
// prefix, attributes by name in any case, and a walk through the document in reading order.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quilldeck {

struct XmlDocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// HTML as browsers take it: tags left open, attributes without quotes, unknown elements. The text is
// UTF-8 already; a charset named inside the document is not followed.
XmlDocument ParseHtmlText(std::string_view text);
// XML, recovering from what errors it can; no network, no external entities.
XmlDocument ParseXmlText(std::string_view text);

// "tt" of <tt:tt>, "p" of <p>.
std::string_view LocalName(const xmlNode* node);
bool IsElement(const xmlNode* node, std::string_view local_name);  // the name in any case
// The attribute whose name without prefix equals `local_name` in any case.
std::optional<std::string> Attribute(const xmlNode* node, std::string_view local_name);
// The 1-based line of the source where the node starts (0 when unknown).
int SourceLine(const xmlNode* node);

// The node after `node` in reading order within `root`'s subtree, leaving out `node`'s own children when
// `skip_children`; nullptr at the end. Iterative, so that deep nesting cannot exhaust the stack.
const xmlNode* NextInDocument(const xmlNode* node, const xmlNode* root, bool skip_children = false);

}  // namespace quilldeck
