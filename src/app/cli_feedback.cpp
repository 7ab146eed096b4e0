#include "cli_feedback.h"

namespace quilldeck {

std::mutex g_stderr_mutex;

std::string ToLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Prefixed(const std::string& prefix, std::string_view text) {
  std::string out;
  // The prefix is "file: "; its name with the colon is how a message with a line number starts.
  const std::string_view named =
      std::string_view(prefix).substr(0, prefix.ends_with(' ') ? prefix.size() - 1 : prefix.size());
  std::string lines = ToLines(text);
  if (lines.ends_with('\n')) lines.pop_back();  // the last line's end is added below
  size_t begin = 0;
  while (begin <= lines.size()) {
    size_t end = lines.find('\n', begin);
    if (end == std::string::npos) end = lines.size();
    // A line that already begins with the file's name ("movie.srt:13: ...") names it once.
    const std::string_view line = std::string_view(lines).substr(begin, end - begin);
    if (!(named.size() > 1 && line.starts_with(named))) out += prefix;
    out += line;
    out += '\n';
    begin = end + 1;
  }
  return out;
}

}  // namespace quilldeck
