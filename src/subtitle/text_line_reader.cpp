#include "subtitle/text_line_reader.h"

#include <cerrno>
#include <cstring>

#include "job/errors.h"

namespace quilldeck {
namespace {

// Large enough that a typical subtitle file is one or two reads.
constexpr size_t kReadChunk = 64 * 1024;

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
// Ctrl-Z, the old end-of-text mark: whatever follows it is not part of the text.
constexpr char kEndOfText = '\x1A';

}  // namespace

TextLineReader::TextLineReader(const std::string& file_name)
    : file_name_(file_name),
      file_(std::fopen(file_name.c_str(), "rb")),
      buffer_(std::make_unique_for_overwrite<char[]>(kReadChunk)) {
  if (!file_) throw FileErrorFromErrno(file_name, errno);
}

bool TextLineReader::Fill() {
  if (pos_ < end_) return true;
  if (exhausted_) return false;
  const size_t got = std::fread(buffer_.get(), 1, kReadChunk, file_.get());
  if (got == 0) {
    const int error_code = errno;
    if (std::ferror(file_.get())) throw FileErrorFromErrno(file_name_, error_code);
    exhausted_ = true;
    return false;
  }
  pos_ = 0;
  end_ = got;
  if (const void* mark = std::memchr(buffer_.get(), kEndOfText, got)) {
    end_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.get());
    exhausted_ = true;
  }
  return pos_ < end_;
}

bool TextLineReader::AtEnd() {
  return !Fill();
}

void TextLineReader::ConsumeLine(std::string* sink) {
  while (Fill()) {
    const char* const begin = buffer_.get() + pos_;
    const char* const stop = buffer_.get() + end_;
    // Two memchr calls rather than one loop over both end characters: the line ends at the first LF or
    // at a CR before it, whichever comes first.
    const char* p = static_cast<const char*>(std::memchr(begin, kLineFeed, end_ - pos_));
    if (!p) p = stop;
    if (const void* cr = std::memchr(begin, kCarriageReturn, static_cast<size_t>(p - begin))) {
      p = static_cast<const char*>(cr);
    }
    if (sink) sink->append(begin, p);
    pos_ += static_cast<size_t>(p - begin);
    if (p == stop) continue;
    ++pos_;
    // A CR LF pair is one line end, also when the pair straddles two reads.
    if (*p == kCarriageReturn && Fill() && buffer_[pos_] == kLineFeed) ++pos_;
    return;
  }
}

std::string TextLineReader::ReadLine() {
  std::string line;
  ConsumeLine(&line);
  return line;
}

void TextLineReader::ReadLine(std::string& line) {
  line.clear();
  ConsumeLine(&line);
}

void TextLineReader::SkipLine() {
  ConsumeLine(nullptr);
}

}  // namespace quilldeck
