// Small POSIX file helpers for the job files: an owned descriptor, whole-file reads and writes that
// report the system's error code, and a replace-by-rename that never leaves a half-written file.
#pragma once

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

// The whole content of a file, or the errno of the failure (ENOENT when it does not exist).
struct ReadResult {
  std::string text;
  int error = 0;
};
ReadResult ReadWholeFile(const std::string& path);

// Writes `bytes` to a new file beside `path` and renames it over `path`, keeping the old file's
// permission bits. A crash or a full disk leaves either the old or the new content, never a mix.
// A symbolic link is followed, so the file it names is replaced and the link stays. Throws FileError.
void ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace quilldeck
