// Reading a subtitle file as 8-bit text lines, as the exact readers do.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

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

}  // namespace quilldeck
