/*
 * Writes subtitle pictures as a folder of PNGs with an XML index. AddEvent flattens a picture's
 * objects into one indexed image, writes it and notes its timecodes, file name and place in
 * events_; Finish turns those notes into the index, so it comes last. Events have to be added in
 * time order, because the index takes its first and last timecodes from the two ends of events_.
 * The timecodes, the rate text and the drop flag all come from one table, FactsOf, and so agree
 * with each other.
 */
#include "bluray/bdn_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bluray/png_picture.h"
#include "job/file_io.h"

namespace quilldeck::bluray {

namespace {

// Pictures run at Num / Den a second, while the digits of a timecode roll over at Nominal: for
// 29.97 that is 30000 / 1001 against 30. Drop makes up the difference by skipping numbers, not
// pictures. At 23.976 nothing is dropped, so the timecode slowly falls behind the clock.
struct RateFacts {
  int Nominal;       // frames a second the timecode counts
  int64_t Num, Den;  // the real rate as a fraction
  int Drop;          // frame numbers dropped each minute but every tenth
  const char* Text;
};

RateFacts FactsOf(FrameRate rate) {
  switch (rate) {
    case FrameRate::k23_976:
      return {24, 24000, 1001, 0, "23.976"};
    case FrameRate::k24:
      return {24, 24, 1, 0, "24"};
    case FrameRate::k25:
      return {25, 25, 1, 0, "25"};
    case FrameRate::k29_97:
      return {30, 30000, 1001, 2, "29.97"};
    case FrameRate::k30:
      return {30, 30, 1, 0, "30"};
    case FrameRate::k50:
      return {50, 50, 1, 0, "50"};
    case FrameRate::k59_94:
      return {60, 60000, 1001, 4, "59.94"};
  }
  // A value that none of the cases names is treated as 25 frames a second.
  return {25, 25, 1, 0, "25"};
}

// At 1080 lines the scan letter depends on the rate; the other heights have one fixed text
// whatever the rate.
std::string VideoFormatText(const VideoFormat& f) {
  switch (f.Height) {
    case 1080:
      return f.Rate == FrameRate::k29_97 || f.Rate == FrameRate::k50 || f.Rate == FrameRate::k59_94 ? "1080i"
                                                                                                    : "1080p";
    case 720:
      return "720p";
    case 576:
      return "576i";
    case 480:
      return "480i";
    default:
      return std::to_string(f.Height) + "p";
  }
}

// Works one character at a time, so the ampersand of an entity just written is not escaped again.
// Apostrophes pass through, since Finish puts its attribute values in double quotes.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool IsDropFrame(FrameRate rate) {
  return FactsOf(rate).Drop != 0;
}
const char* FrameRateText(FrameRate rate) {
  return FactsOf(rate).Text;
}

std::string Timecode(int64_t ms, FrameRate rate) {
  const RateFacts f = FactsOf(rate);
  // The frame that shows at `ms`, to the nearest.
  int64_t frame = (ms * f.Num + f.Den * 500) / (f.Den * 1000);
  // Turns the count of real frames into a frame number by adding the skipped ones. At 29.97 ten
  // minutes hold 30 * 600 - 9 * 2 = 17982 frames and a dropping minute 1798. Whole tens add 18
  // each. The first minute of the rest keeps all its 1800 numbers, hence the subtraction before
  // dividing: frame 1799 stays 00:00:59:29, while frame 1800 gives (1800 - 2) / 1798 = 1, becomes
  // 1802 and reads 00:01:00:02.
  if (f.Drop) {
    const int64_t per_ten_minutes = f.Nominal * 600 - 9 * f.Drop;
    const int64_t per_minute = f.Nominal * 60 - f.Drop;
    const int64_t tens = frame / per_ten_minutes;
    const int64_t rest = frame % per_ten_minutes;
    frame += 9 * f.Drop * tens + (rest > f.Drop ? f.Drop * ((rest - f.Drop) / per_minute) : 0);
  }
  const int64_t ff = frame % f.Nominal;
  const int64_t seconds = frame / f.Nominal;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                static_cast<long long>(ff));
  return text;
}

BdnWriter::BdnWriter(std::string folder, std::string title, std::string language_code, VideoFormat format)
    : folder_(std::move(folder)),
      title_(std::move(title)),
      language_(std::move(language_code)),
      format_(format) {}

void BdnWriter::AddEvent(const QuantizedPicture& picture, int64_t start_ms, int64_t end_ms, bool forced) {
  // A picture without objects leaves no file and no event, and so uses up no number.
  if (picture.Objects.empty()) return;
  // One picture for the event: the area its objects cover, clear between them.
  int x0 = format_.Width, y0 = format_.Height, x1 = 0, y1 = 0;
  // The box starts inside out, so the first object inside the frame sets its edges. Objects at X
  // 100 and 500, 200 and 100 wide, give x0 = 100 and x1 = 600: a picture 500 wide.
  for (const auto& o : picture.Objects) {
    x0 = std::min(x0, o.X);
    y0 = std::min(y0, o.Y);
    x1 = std::max(x1, o.X + o.Width);
    y1 = std::max(y1, o.Y + o.Height);
  }
  IndexedObject whole{x0, y0, x1 - x0, y1 - y0, {}};
  whole.Pixels.assign(static_cast<size_t>(whole.Width) * whole.Height, kTransparentEntry);
  // Rows land relative to the box's corner, not the frame's. Where objects overlap, the later one
  // wins, its transparent pixels included.
  for (const auto& o : picture.Objects)
    for (int y = 0; y < o.Height; ++y)
      std::copy_n(o.Pixels.begin() + static_cast<ptrdiff_t>(y) * o.Width, o.Width,
                  whole.Pixels.begin() + static_cast<ptrdiff_t>(o.Y - y0 + y) * whole.Width + (o.X - x0));

  if (events_.empty()) std::filesystem::create_directories(folder_);
  char name[64];
  // The number follows the events recorded so far, starting at 1. Four digits are a minimum, not a
  // limit.
  std::snprintf(name, sizeof name, "_%04zu.png", events_.size() + 1);
  const std::string file = title_ + name;
  ReplaceFileContents((std::filesystem::path(folder_) / file).string(), EncodePng(whole, picture.Colors));
  // Recorded after the picture is written, so an exception on the way leaves no index entry
  // without its file.
  events_.push_back({Timecode(start_ms, format_.Rate), Timecode(end_ms, format_.Rate), file, forced, whole.X,
                     whole.Y, whole.Width, whole.Height});
}

void BdnWriter::Finish() {
  // Without events AddEvent has not made the folder, and the index still needs it.
  std::filesystem::create_directories(folder_);
  const char* drop = IsDropFrame(format_.Rate) ? "True" : "False";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml +=
      "<BDN Version=\"0.93\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:noNamespaceSchemaLocation=\"BD-03-006-0093b BDN File Format.xsd\">\n";
  xml += "  <Description>\n";
  xml += "    <Name Title=\"" + XmlEscaped(title_) + "\" Content=\"\"/>\n";
  xml += "    <Language Code=\"" + XmlEscaped(language_) + "\"/>\n";
  xml += "    <Format VideoFormat=\"" + VideoFormatText(format_) + "\" FrameRate=\"" +
         FrameRateText(format_.Rate) + "\" DropFrame=\"" + drop + "\"/>\n";
  const std::string first = events_.empty() ? Timecode(0, format_.Rate) : events_.front().InTc;
  const std::string last = events_.empty() ? Timecode(0, format_.Rate) : events_.back().OutTc;
  xml += "    <Events Type=\"Graphic\" FirstEventInTC=\"" + first + "\" LastEventOutTC=\"" + last +
         "\" NumberofEvents=\"" + std::to_string(events_.size()) + "\"/>\n";
  xml += "  </Description>\n  <Events>\n";
  for (const auto& e : events_) {
    xml += "    <Event Forced=\"" + std::string(e.Forced ? "True" : "False") + "\" InTC=\"" + e.InTc +
           "\" OutTC=\"" + e.OutTc + "\">\n";
    // The file name contains the title and needs escaping; the timecodes are digits and colons and
    // do not.
    xml += "      <Graphic Width=\"" + std::to_string(e.Width) + "\" Height=\"" + std::to_string(e.Height) +
           "\" X=\"" + std::to_string(e.X) + "\" Y=\"" + std::to_string(e.Y) + "\">" + XmlEscaped(e.File) +
           "</Graphic>\n";
    xml += "    </Event>\n";
  }
  xml += "  </Events>\n</BDN>\n";
  ReplaceFileContents((std::filesystem::path(folder_) / kIndexName).string(), xml);
}

}  // namespace quilldeck::bluray
