// Output files of a run: every write checked, a failure raised as a FileError with the system's text.
#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "job/errors.h"

namespace quilldeck {

// An output file opened for writing in binary mode; every write is checked and a failure raises a
// FileError with the system's text. Closing is checked too: a full disk often shows only there.
class OutputFile {
 public:
  // kNone: the caller writes large blocks of its own, which go to the system as they are.
  enum class Buffering { kLarge, kNone };

  explicit OutputFile(std::string path, Buffering buffering = Buffering::kLarge) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) throw FileErrorFromErrno(path_, errno);
    if (buffering == Buffering::kNone) {
      std::setvbuf(file_, nullptr, _IONBF, 0);
      return;
    }
    // The index gets a short line per subtitle: a large buffer turns a film into a few system calls.
    // Left uninitialised, its pages are only touched as far as the file's bytes fill it.
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  }
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) throw FileErrorFromErrno(path_, errno);
  }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) throw FileErrorFromErrno(path_, errno);
  }

 private:
  static constexpr size_t kBufferSize = size_t{64} << 10;

  std::string path_;
  std::unique_ptr<char[]> buffer_;  // outlives file_: declared first, destroyed last
  std::FILE* file_ = nullptr;
};

// Creates (or overwrites) `path` with `text`, checked to the close.
void WriteTextFile(const std::string& path, std::string_view text);

// True when both names lead to the same file (an output that would overwrite an input).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace quilldeck
