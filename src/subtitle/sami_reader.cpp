/*
 * Turns a SAMI page into cues in two walks over its parsed HTML tree and a last pass over the
 * results. The first walk picks one class from the style sheets by language; the second gathers,
 * in document order, the styled rows of that class under each SYNC. A SYNC carries only a start,
 * so cues go to the sink once the later starts are known. Text without a readable start, or
 * without a later mark to end it, gives a warning instead.
 */
#include <optional>
#include <string>

#include "job/conversion_settings.h"
#include "subtitle/form_readers.h"
#include "subtitle/loose_timing.h"
#include "subtitle/markup_document.h"

namespace quilldeck {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

struct SamiClass {
  std::string Name;      // lower case, without the dot
  std::string Language;  // lower case, "ko-kr"
};

// The classes of the style sheet, in their order: ".KRCC { Name: Korean; lang: ko-KR; }".
std::vector<SamiClass> StyleClasses(std::string_view css) {
  std::vector<SamiClass> classes;
  size_t at = 0;
  while ((at = css.find('.', at)) != std::string_view::npos) {
    size_t end = at + 1;
    while (end < css.size() &&
           (std::isalnum(static_cast<unsigned char>(css[end])) || css[end] == '_' || css[end] == '-'))
      ++end;
    const size_t open = css.find_first_not_of(" \t\r\n", end);
    // A class counts only if its name is directly followed by its body: in ".a, .b {" just .b is
    // kept. `end` is already past the dot, so the search moves on.
    if (end == at + 1 || open == std::string_view::npos || css[open] != '{') {
      at = end;
      continue;
    }
    const size_t close = css.find('}', open);
    const std::string body =
        LowerText(css.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
    SamiClass entry{LowerText(css.substr(at + 1, end - at - 1)), {}};
    if (const size_t lang = body.find("lang:"); lang != std::string::npos) {
      const std::string_view value = Trim(std::string_view(body).substr(lang + 5));
      entry.Language = std::string(value.substr(0, value.find_first_of("; \t\r\n")));
    }
    classes.push_back(std::move(entry));
    if (close == std::string_view::npos) break;
    // Going on from the closing brace skips the body, so a dot inside it, as in "1.5em", is not
    // taken for a class.
    at = close;
  }
  return classes;
}

// The class to read: the one of `language`, else the first; "" when the file names none.
std::string ChosenClass(const xmlNode* root, std::string_view language) {
  std::vector<SamiClass> classes;
  for (const xmlNode* node = root; node != nullptr; node = NextInDocument(node, root)) {
    if (!IsElement(node, "style")) continue;
    const xmlChar* css = xmlNodeGetContent(node);
    if (css == nullptr) continue;
    const std::vector<SamiClass> found = StyleClasses(reinterpret_cast<const char*>(css));
    // xmlNodeGetContent returns a buffer the caller must free; the classes found own copies of
    // their text, so it can go at once.
    xmlFree(const_cast<xmlChar*>(css));
    classes.insert(classes.end(), found.begin(), found.end());
  }
  if (classes.empty()) return {};
  const std::string wanted = LowerText(language);
  for (const SamiClass& c : classes) {
    // The wanted tag may be the shorter one: "ko" picks "ko-kr". The first match in sheet order
    // wins.
    if (!wanted.empty() && c.Language.starts_with(wanted)) return c.Name;
  }
  return classes.front().Name;
}

// The style bits of the tags around a text node.
int StyleAround(const xmlNode* node) {
  int style = 0;
  for (const xmlNode* up = node->parent; up != nullptr; up = up->parent) {
    if (IsElement(up, "i") || IsElement(up, "em")) style |= kStyleItalic;
    if (IsElement(up, "b") || IsElement(up, "strong")) style |= kStyleBold;
    if (IsElement(up, "u")) style |= kStyleUnderline;
    if (IsElement(up, "s") || IsElement(up, "strike")) style |= kStyleStrikeOut;
  }
  return style;
}

// "Start=1500", "start="1500ms"": the leading digits.
std::optional<int64_t> SyncStart(const xmlNode* sync) {
  const auto value = Attribute(sync, "start");
  if (!value) return std::nullopt;
  const std::string_view text = Trim(*value);
  size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  // Ten digits stay far within 64 bits, so the sum below cannot overflow. "1500ms" gives 1500;
  // "-5" has no leading digit and gives nothing.
  if (digits == 0 || digits > 10) return std::nullopt;
  int64_t ms = 0;
  for (const char c : text.substr(0, digits)) ms = ms * 10 + (c - '0');
  return ms;
}

struct Sync {
  int Line = 0;
  std::optional<int64_t> Start;
  bool Marks = false;  // holds a paragraph of the chosen class, if only an empty one
  TTextBlock Block;
};

}  // namespace

void ReadSami(std::string_view text, std::string_view language, CueSink& sink) {
  const XmlDocument document = ParseHtmlText(text);
  const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (root == nullptr) return;
  const std::string chosen = ChosenClass(root, language);

  std::vector<Sync> syncs;
  StyledRowsBuilder rows;
  bool reading = false;  // the text met now belongs to the chosen class
  // The rows gathered so far belong to the last SYNC pushed, so this must run before the next push
  // and once more after the walk.
  const auto finish_sync = [&] {
    if (!syncs.empty()) syncs.back().Block = rows.Take(0);
    rows = StyledRowsBuilder();
  };
  for (const xmlNode* node = root; node != nullptr;) {
    bool skip_children = false;
    if (IsElement(node, "head") || IsElement(node, "style") || IsElement(node, "title") ||
        IsElement(node, "script")) {
      skip_children = true;
    } else if (IsElement(node, "sync")) {
      finish_sync();
      // With no class to choose, each SYNC counts and its bare text is read; otherwise reading
      // stays off until a matching paragraph.
      syncs.push_back({SourceLine(node), SyncStart(node), chosen.empty(), {}});
      reading = chosen.empty();
    } else if (IsElement(node, "p") && !syncs.empty()) {
      const auto name = Attribute(node, "class");
      // A paragraph without a class counts as chosen. `reading` then holds until the next P or
      // SYNC, as the walk does not report closing tags.
      reading = chosen.empty() || !name || LowerText(*name) == chosen;
      syncs.back().Marks = syncs.back().Marks || reading;
    } else if (IsElement(node, "br")) {
      if (reading) rows.RowBreak();
    } else if (node->type == XML_TEXT_NODE && reading && !syncs.empty() && node->content != nullptr) {
      rows.Text(reinterpret_cast<const char*>(node->content), StyleAround(node));
    }
    node = NextInDocument(node, root, skip_children);
  }
  finish_sync();

  // With the chosen class at 1000 (text) and 3000 (empty) and only another class at 2000, the cue
  // runs from 1000 to 3000: the SYNC at 2000 has no mark and is passed over.
  for (size_t k = 0; k < syncs.size(); ++k) {
    Sync& sync = syncs[k];
    if (!sync.Marks || sync.Block.Rows.empty()) continue;
    if (!sync.Start) {
      sink.Warn(sync.Line, "a SYNC without a readable Start time; subtitle skipped");
      continue;
    }
    // The text stays until the next mark of its class, an empty one ("&nbsp;") included.
    size_t next = k + 1;
    while (next < syncs.size() && !(syncs[next].Marks && syncs[next].Start)) ++next;
    if (next == syncs.size()) {
      sink.Warn(sync.Line, "the last subtitle has no SYNC after it to end it; skipped");
      continue;
    }
    sink.Add(sync.Line, *sync.Start, *syncs[next].Start, std::move(sync.Block));
  }
}

}  // namespace quilldeck
