/*
 * Turns a TTML document into cues: it walks the parsed XML tree and hands timed paragraphs to a
 * CueSink as styled rows with a start, an end and a keypad position. ReadTtml first collects what
 * the cues depend on, the frame and tick rates and then the styles and region places that stand
 * ahead of the body. For a <p> it climbs the ancestors for time offsets and a region, and climbs
 * again from the text nodes inside for style bits. A paragraph with missing or unreadable times is
 * reported and skipped, and the walk goes on.
 */
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "job/conversion_settings.h"
#include "job/decimal_numbers.h"
#include "subtitle/form_readers.h"
#include "subtitle/loose_timing.h"
#include "subtitle/markup_document.h"

namespace quilldeck {
namespace {

// More style references than this behind one element are a loop.
constexpr int kMaxStyleReferences = 32;
// Keypad positions of a region.
constexpr int kTop = 8;
constexpr int kMiddle = 5;
constexpr int kBottom = 0;  // the settings' own place

// The document's time base: frames and ticks count at these rates.
struct TimeBase {
  double FrameRate = 30;
  double TickRate = 1;
};

// Takes no sign: the first character must be a digit or a point, so "-1", "+1" and "inf" give
// nullopt, as does empty text. Times and rates built from it are therefore never negative.
std::optional<double> Number(std::string_view text) {
  text = Trim(text);
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return std::nullopt;
  const auto value = TryParseDouble(text);
  return value && std::isfinite(*value) ? value : std::nullopt;
}

// "00:00:01.500", "00:00:01:12" (frames), "1.5s", "1500ms", "2m", "1h", "25f", "9000t": milliseconds.
std::optional<int64_t> ParseTimeExpression(std::string_view text, const TimeBase& base) {
  text = Trim(text);
  double seconds = 0;
  if (text.find(':') != std::string_view::npos) {
    double parts[4] = {0, 0, 0, 0};
    size_t count = 0;
    while (count < 4) {
      const size_t colon = text.find(':');
      // On the last part `colon` is npos, and substr then takes all that is left.
      const auto value = Number(text.substr(0, colon));
      if (!value) return std::nullopt;
      parts[count++] = *value;
      if (colon == std::string_view::npos) break;
      text.remove_prefix(colon + 1);
    }
    if (count < 3 || (count == 4 && text.find(':') != std::string_view::npos)) return std::nullopt;
    // At 25 frames per second "00:00:01:12" is 1 + 12/25 = 1.48 seconds, so 1480 ms. A fraction
    // belongs to the seconds part, as in "00:00:01.500".
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2] + (count == 4 ? parts[3] / base.FrameRate : 0);
  } else {
    size_t unit = 0;
    while (unit < text.size() && (IsDigit(text[unit]) || text[unit] == '.')) ++unit;
    const auto value = Number(text.substr(0, unit));
    if (!value) return std::nullopt;
    // For "1500ms" the scan stops at 4, leaving "ms" as the metric. The comparison is exact, so
    // "1500 ms" with a space inside is refused.
    const std::string_view metric = text.substr(unit);
    if (metric == "h") {
      seconds = *value * 3600;
    } else if (metric == "m") {
      seconds = *value * 60;
    } else if (metric == "s" || metric.empty()) {
      seconds = *value;
    } else if (metric == "ms") {
      seconds = *value / 1000;
    } else if (metric == "f") {
      seconds = *value / base.FrameRate;
    } else if (metric == "t") {
      seconds = *value / base.TickRate;
    } else {
      return std::nullopt;
    }
  }
  const double ms = std::nearbyint(seconds * 1000);
  // Beyond any time a subtitle can have; the sink names it.
  if (!(ms < 1e15)) return std::nullopt;
  // The limit above keeps the cast well inside int64_t, with room for adding the offsets of the
  // surrounding elements.
  return static_cast<int64_t>(ms);
}

// A rate that is missing, unreadable or not above zero leaves the default in place.
// ParseTimeExpression divides by both rates, so they must stay positive.
TimeBase ReadTimeBase(const xmlNode* tt) {
  TimeBase base;
  if (const auto rate = Attribute(tt, "frameRate"); rate && Number(*rate) && *Number(*rate) > 0)
    base.FrameRate = *Number(*rate);
  if (const auto multiplier = Attribute(tt, "frameRateMultiplier")) {
    // "1000 1001" for 29.97 frames per second.
    const std::string_view text = Trim(*multiplier);
    // A single number without a space is a multiplier with denominator 1.
    const size_t space = text.find(' ');
    const auto num = Number(text.substr(0, space));
    const auto den =
        space == std::string_view::npos ? std::optional<double>(1) : Number(text.substr(space + 1));
    // A frameRate of 30 with "1000 1001" becomes 30 * 1000 / 1001, about 29.97. This has to follow
    // the reading of frameRate, since it scales that value.
    if (num && den && *num > 0 && *den > 0) base.FrameRate *= *num / *den;
  }
  if (const auto ticks = Attribute(tt, "tickRate"); ticks && Number(*ticks) && *Number(*ticks) > 0)
    base.TickRate = *Number(*ticks);
  return base;
}

// The style bits an element's own attributes set.
int InlineStyle(const xmlNode* node) {
  int style = 0;
  if (Attribute(node, "fontStyle").value_or("") == "italic" || Attribute(node, "fontStyle") == "oblique")
    style |= kStyleItalic;
  if (Attribute(node, "fontWeight") == "bold") style |= kStyleBold;
  const std::string decoration = Attribute(node, "textDecoration").value_or("");
  if (decoration.find("underline") != std::string::npos &&
      decoration.find("noUnderline") == std::string::npos)
    style |= kStyleUnderline;
  if (decoration.find("lineThrough") != std::string::npos &&
      decoration.find("noLineThrough") == std::string::npos)
    style |= kStyleStrikeOut;
  return style;
}

// Styles holds plain pointers into the parsed document, so a Styling must not be used after that
// document is freed.
struct Styling {
  std::map<std::string, const xmlNode*> Styles;  // by xml:id
  std::map<std::string, int> Regions;            // keypad position by xml:id
};

// The bits of an element: its own attributes and those of the styles it names (which may name more).
// `budget` counts the styles still to be looked at, so that styles naming each other end.
int StyleOf(const xmlNode* node, const Styling& styling, int& budget) {
  int style = InlineStyle(node);
  const auto names = Attribute(node, "style");
  if (!names) return style;
  std::string_view list = *names;
  while (!(list = Trim(list)).empty() && budget > 0) {
    const size_t space = list.find_first_of(" \t\r\n");
    const auto found = styling.Styles.find(std::string(list.substr(0, space)));
    // An unknown name is passed over. The budget is shared by reference through the whole
    // recursion, so it bounds the total number of styles visited and not just the depth: two
    // styles naming each other run it down to zero and stop.
    if (found != styling.Styles.end() && --budget > 0) style |= StyleOf(found->second, styling, budget);
    list = space == std::string_view::npos ? std::string_view() : list.substr(space);
  }
  return style;
}

// A region's attribute, inline or in a <style> inside it.
std::optional<std::string> RegionAttribute(const xmlNode* region, std::string_view name) {
  // The region's own attribute wins over a nested <style>; among several nested ones the first
  // that has the attribute counts.
  if (auto value = Attribute(region, name)) return value;
  for (const xmlNode* child = region->children; child != nullptr; child = child->next) {
    if (IsElement(child, "style")) {
      if (auto value = Attribute(child, name)) return value;
    }
  }
  return std::nullopt;
}

// Where a region stands: by the middle of its area, or by how it aligns its text when it covers most
// of the frame.
int RegionPlace(const xmlNode* region) {
  // Gives the second, vertical value of a pair: "10% 80%" yields 80. A single value or one in
  // another unit, such as "100px 400px", yields nullopt, and the place is then decided without it.
  const auto percents = [](const std::optional<std::string>& pair) -> std::optional<double> {
    if (!pair) return std::nullopt;
    const std::string_view text = Trim(*pair);
    const size_t space = text.find_first_of(" \t");
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view second = Trim(text.substr(space));
    if (!second.ends_with('%')) return std::nullopt;
    return Number(second.substr(0, second.size() - 1));
  };
  const auto top = percents(RegionAttribute(region, "origin"));
  const auto height = percents(RegionAttribute(region, "extent"));
  const std::string align = RegionAttribute(region, "displayAlign").value_or("");
  // With origin "10% 10%" and extent "80% 20%" the middle is 10 + 20 / 2 = 20, the top. An origin
  // of 80% with a height of 15% has its middle at 87.5, the bottom. From 60% height on, the middle
  // says little about where the text stands, so displayAlign decides.
  if (top && height && *height < 60) {
    const double middle = *top + *height / 2;
    return middle < 40 ? kTop : middle < 60 ? kMiddle : kBottom;
  }
  if (align == "before") return kTop;
  if (align == "center") return kMiddle;
  if (top && !height) return *top < 40 ? kTop : *top < 60 ? kMiddle : kBottom;
  return kBottom;
}

// A <style> inside a <region> is left out here because RegionAttribute reads it with its region.
// When an id occurs twice, emplace keeps the first.
Styling ReadStyling(const xmlNode* tt) {
  Styling styling;
  for (const xmlNode* node = tt; node != nullptr; node = NextInDocument(node, tt)) {
    if (IsElement(node, "body")) break;
    const auto id = Attribute(node, "id");
    if (!id) continue;
    if (IsElement(node, "style") && !IsElement(node->parent, "region")) styling.Styles.emplace(*id, node);
    if (IsElement(node, "region")) styling.Regions.emplace(*id, RegionPlace(node));
  }
  return styling;
}

// Looks at the direct children of <tt> only; nullptr when there is no body.
const xmlNode* Body(const xmlNode* tt) {
  for (const xmlNode* child = tt->children; child != nullptr; child = child->next) {
    if (IsElement(child, "body")) return child;
  }
  return nullptr;
}

}  // namespace

// `document` owns every node used below, so it has to stay alive until the last cue is built. A
// document without a body gives no cues and no warning.
void ReadTtml(std::string_view text, CueSink& sink) {
  const XmlDocument document = ParseXmlText(text);
  const xmlNode* tt = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (tt == nullptr || !IsElement(tt, "tt")) {
    sink.Warn(1, "no <tt> document element: not a TTML document");
    return;
  }
  const TimeBase base = ReadTimeBase(tt);
  const Styling styling = ReadStyling(tt);
  const xmlNode* body = Body(tt);
  if (body == nullptr) return;

  for (const xmlNode* node = body; node != nullptr;) {
    if (!IsElement(node, "p")) {
      node = NextInDocument(node, body);
      continue;
    }
    const int line = SourceLine(node);
    // Times of a paragraph count from the begin of the <div>s and <body> around it.
    int64_t offset = 0;
    bool readable = true;
    int place = kBottom;
    bool placed = false;
    // The climb starts at the <p> itself, whose own begin is left out of the offset and added
    // later. With begin "10s" on the body and "5s" on a <div>, offset is 15000, and a <p> from
    // "1s" to "3s" runs from 16000 to 18000. One unreadable begin on the way makes the paragraph
    // unreadable, since its true start is unknown.
    for (const xmlNode* up = node; up != nullptr && up->type == XML_ELEMENT_NODE; up = up->parent) {
      if (up != node) {
        if (const auto begin = Attribute(up, "begin")) {
          const auto ms = ParseTimeExpression(*begin, base);
          readable = readable && ms.has_value();
          offset += ms.value_or(0);
        }
      }
      // The nearest element naming a region decides. If that name is unknown, the place stays at
      // the bottom and regions further out are not tried.
      if (const auto region = Attribute(up, "region"); region && !placed) {
        const auto found = styling.Regions.find(*region);
        if (found != styling.Regions.end()) place = found->second;
        placed = true;
      }
    }
    const auto begin_text = Attribute(node, "begin");
    const auto end_text = Attribute(node, "end");
    const auto dur_text = Attribute(node, "dur");
    const auto begin = begin_text ? ParseTimeExpression(*begin_text, base) : std::nullopt;
    const auto end = end_text ? ParseTimeExpression(*end_text, base) : std::nullopt;
    const auto dur = dur_text ? ParseTimeExpression(*dur_text, base) : std::nullopt;
    // Absent times are told apart from unreadable ones, so that the second warning can quote the
    // text it failed on.
    if (!begin_text || (!end_text && !dur_text)) {
      sink.Warn(line, "a <p> without begin and end (or dur); subtitle skipped");
    } else if (!readable || !begin || (end_text ? !end : !dur)) {
      sink.Warn(line, "an unreadable time in \"" + *begin_text + "\" .. \"" +
                          end_text.value_or(dur_text.value_or("")) + "\"; subtitle skipped");
    } else {
      StyledRowsBuilder rows;
      for (const xmlNode* inner = node->children; inner != nullptr; inner = NextInDocument(inner, node)) {
        if (IsElement(inner, "br")) {
          rows.RowBreak();
        } else if (inner->type == XML_TEXT_NODE && inner->content != nullptr) {
          int style = 0;
          // A text node has no attributes of its own, so its style is the union of the bits of all
          // elements around it, from the innermost out to the root.
          for (const xmlNode* up = inner->parent; up != nullptr && up->type == XML_ELEMENT_NODE;
               up = up->parent) {
            // StyleOf uses the budget up, so each ancestor gets a fresh one; otherwise a long
            // style list on a <span> could hide the styles of its <p>.
            int budget = kMaxStyleReferences;
            style |= StyleOf(up, styling, budget);
          }
          // libxml2 keeps text as UTF-8 in unsigned char, hence the cast.
          rows.Text(reinterpret_cast<const char*>(inner->content), style);
        }
      }
      const int64_t start = offset + *begin;
      // `end` counts from the same offset as `begin`, while `dur` counts from the cue's start:
      // with offset 15000 and begin "1s", both end "3s" and dur "2s" give 18000. When both are
      // present, end is used.
      sink.Add(line, start, end_text ? offset + *end : start + *dur, rows.Take(place));
    }
    // Reached after a skipped cue as well as an added one, so a bad paragraph does not end the
    // reading.
    node = NextInDocument(node, body, true);
  }
}

}  // namespace quilldeck
