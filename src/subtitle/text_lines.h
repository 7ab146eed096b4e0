// Reading subtitle files as 8-bit text lines, and the text helpers both readers share.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "job/utf8.h"  // NormalizeUtf8, which both readers apply to their text

namespace quilldeck {

// Reads a file line by line without holding more than one buffer of it. A line ends at CR LF, LF or a
// lone CR; a byte 1A (Ctrl-Z) ends the text as if the file ended there. Bytes are handed out unchanged,
// a byte-order mark included. Reading past the end yields empty lines.
class TextLineReader {
 public:
  // Throws FileError when the file cannot be opened.
  explicit TextLineReader(const std::string& file_name);

  // True when no line is left (end of file or a 1A byte ahead). Throws FileError on a read failure.
  bool AtEnd();
  // The next line without its end characters; empty once AtEnd() holds.
  std::string ReadLine();
  // The same into `line`, reusing its storage: for loops that look at a line and then drop it.
  void ReadLine(std::string& line);
  // Reads the next line and drops it, without keeping its bytes.
  void SkipLine();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  // Makes at least one unread byte available unless the file is exhausted; false at the end.
  bool Fill();
  // Consumes one line, handing its pieces to `sink` (a null sink drops them).
  void ConsumeLine(std::string* sink);

  std::string file_name_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::unique_ptr<char[]> buffer_;  // one read, left uninitialised: only bytes read are looked at
  size_t pos_ = 0;
  size_t end_ = 0;
  bool exhausted_ = false;  // the file is read to its end or to a 1A byte
};

// The extension of the file's own name: from its last dot on, dot included; "" without a dot. A dot in
// a folder name does not count.
std::string FileExtension(std::string_view file_name);

// ASCII upper case; other bytes unchanged.
std::string AsciiUpper(std::string_view text);

// True when the file exists (a folder counts, as the later open then reports the real failure).
bool FileExists(const std::string& file_name);

// The integral value of `value` (already whole) in canonical decimal text. Beyond the 64-bit range, where
// a cast would be undefined, the double's own digits are written ("inf", "nan" for those).
std::string WholeNumberText(double value);

}  // namespace quilldeck
