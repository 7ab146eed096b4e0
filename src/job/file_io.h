// The file helpers every layer uses: an owned descriptor, reading a whole file, replacing a file by
// rename so that it is never half-written, appending that takes back a failed write, and a buffered
// output file whose every failure is checked. Failures carry the file's name and the system's text
// (FileError).
#pragma once

#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace quilldeck {

// Owns one open file descriptor and closes it when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  // Closes now; returns 0 or the errno of a failed close (a late write error shows up here).
  int Close();

 private:
  int fd_ = -1;
};

// Writes every byte, retrying short writes and interrupted calls. Returns 0 or the errno.
int WriteAll(int fd, std::string_view bytes);

// The whole content of a file, or the errno of the failure (ENOENT when it does not exist, EFBIG when
// it holds more than `max_bytes`). A pipe in the file's place gives what is there now, never a wait.
struct FileContents {
  std::string text;
  int error = 0;
};
FileContents ReadWholeFile(const std::string& path,
                           std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Writes `bytes` to a new file beside `path` and renames it over `path`, keeping the old file's
// permission bits. A crash or a full disk leaves either the old or the new content, never a mix.
// A symbolic link is followed, so the file it names is replaced and the link stays. A new file gets
// `new_file_mode`, narrowed by the umask. Throws FileError.
void ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned new_file_mode = 0666);

// The same written piece by piece: the bytes go to the new file beside `path` as they come, and Commit
// renames it over `path`. Destroyed uncommitted (an error, a cancelled run), it removes the new file and
// `path` stays as it was. Throws FileError.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path, unsigned new_file_mode = 0666);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  std::string path_;
  std::string target_;
  std::string temp_name_;
  FileDescriptor fd_;
};

// What a file that AppendToFile creates starts with.
struct NewFileStart {
  std::string_view Prefix;  // written before the appended bytes
  bool Executable = false;  // the owner may run it (a shell script)
};

// Appends `bytes` after the file's last byte, creating the file when it does not exist. A failed
// write is taken back: an existing file keeps its old length, a file made by this call is removed, so
// that a later attempt never joins a fragment. Throws FileError.
void AppendToFile(const std::string& path, std::string_view bytes, NewFileStart if_created = {});

// True when both names lead to the same file (an output that would overwrite an input), also when
// the output does not exist yet but its name resolves to the input's.
bool SameFile(const std::string& a, const std::string& b);

// True when the file exists (a folder counts, as the later open then reports the real failure).
bool FileExists(const std::string& file_name);

// The extension of the file's own name: from its last dot on, dot included; "" without a dot. A dot in
// a folder name does not count.
std::string FileExtension(std::string_view file_name);

// An output file created (or truncated) for writing; every write is checked and a failure raises a
// FileError. Closing is checked too: a full disk often shows only there. Destroyed unclosed (during an
// error), it closes without a word.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Close();

 private:
  std::string path_;
  std::unique_ptr<char[]> buffer_;  // outlives file_: declared first, destroyed last
  std::FILE* file_ = nullptr;
};

}  // namespace quilldeck
