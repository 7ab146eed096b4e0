#include "job/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "job/errors.h"

namespace quilldeck {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as any new file
constexpr mode_t kPermissionBits = 07777;
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kTempNameAttempts = 100;
// A created file is opened a second time when another process made it between our two opens; a name
// that stays unopenable after this many rounds (a dangling link) is reported as it failed.
constexpr int kAppendOpenAttempts = 3;
// A buffer of a few pages: the index's short lines and the .sub's units of a few packs each go to the
// system a few pages at a time.
constexpr size_t kOutputBufferSize = size_t{16} << 10;

// The file a path finally names, so that replacing it keeps a symbolic link in place.
std::filesystem::path ResolvedTarget(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    auto target = std::filesystem::canonical(path, ec);
    if (!ec) return target;
  }
  return path;
}

// Makes the rename itself durable; a directory that cannot be opened or synced is no failure of the
// write, whose content is already safe in the new file.
void SyncDirectory(const std::filesystem::path& dir) {
  FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  Close();
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  // After EINTR Linux has already released the descriptor; only a real failure counts.
  return result == 0 || errno == EINTR ? 0 : errno;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

FileContents ReadWholeFile(const std::string& path, size_t max_bytes) {
  FileContents result;
  // Non-blocking: a pipe put in a file's place gives an error or an end instead of a wait.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    result.error = errno;
    return result;
  }
  // The bytes go straight into the text, sized once from the file's length (one byte more, so that the
  // end is seen without growing): a text grown by doubling would leave a large block behind each time,
  // and a block beyond malloc's mmap threshold is given back and faulted in afresh.
  struct stat info {};
  size_t capacity = kReadChunk;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
    capacity = std::min(static_cast<size_t>(info.st_size), max_bytes) + 1;
  }
  size_t size = 0;
  for (;;) {
    if (size == capacity) capacity += std::max(capacity, kReadChunk);
    if (result.text.size() < capacity) result.text.resize(capacity);
    const ssize_t got = ::read(fd.get(), result.text.data() + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || static_cast<size_t>(got) > max_bytes - size) {
      result.error = got < 0 ? errno : EFBIG;
      result.text.clear();
      return result;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  result.text.resize(size);
  return result;
}

ReplacingFile::ReplacingFile(std::string path, unsigned new_file_mode)
    : path_(std::move(path)), target_(ResolvedTarget(path_).string()) {
  struct stat old_file {};
  const bool had_file = ::stat(target_.c_str(), &old_file) == 0;
  // A name of our own beside the target: the rename must not cross file systems.
  for (int attempt = 0; attempt < kTempNameAttempts && !fd_.valid(); ++attempt) {
    temp_name_ = target_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    fd_ = FileDescriptor(::open(temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode));
    if (!fd_.valid() && errno != EEXIST) break;
  }
  if (!fd_.valid()) throw FileErrorFromErrno(path_, errno);
  if (had_file && ::fchmod(fd_.get(), old_file.st_mode & kPermissionBits) != 0) {
    const int error = errno;
    fd_.Close();
    ::unlink(temp_name_.c_str());
    throw FileErrorFromErrno(path_, error);
  }
}

ReplacingFile::~ReplacingFile() {
  if (fd_.valid()) {
    fd_.Close();
    ::unlink(temp_name_.c_str());
  }
}

void ReplacingFile::Write(std::string_view bytes) {
  if (const int error = WriteAll(fd_.get(), bytes); error != 0) throw FileErrorFromErrno(path_, error);
}

void ReplacingFile::Commit() {
  int error = 0;
  if (::fsync(fd_.get()) != 0) error = errno;
  if (const int close_error = fd_.Close(); error == 0) error = close_error;
  if (error == 0 && ::rename(temp_name_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_name_.c_str());
    throw FileErrorFromErrno(path_, error);
  }
  SyncDirectory(std::filesystem::path(target_).parent_path());
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, unsigned new_file_mode) {
  ReplacingFile file(path, new_file_mode);
  file.Write(bytes);
  file.Commit();
}

void AppendToFile(const std::string& path, std::string_view bytes, NewFileStart if_created) {
  FileDescriptor fd;
  bool created = false;
  for (int attempt = 0; attempt < kAppendOpenAttempts && !fd.valid(); ++attempt) {
    fd = FileDescriptor(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.valid()) break;
    if (errno != ENOENT) break;
    fd = FileDescriptor(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    created = fd.valid();
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) throw FileErrorFromErrno(path, errno);

  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) throw FileErrorFromErrno(path, errno);

  int error = 0;
  std::string with_prefix;
  if (created && !if_created.Prefix.empty()) {
    with_prefix.reserve(if_created.Prefix.size() + bytes.size());
    with_prefix.append(if_created.Prefix).append(bytes);
    bytes = with_prefix;
  }
  if (created && if_created.Executable &&
      ::fchmod(fd.get(), (before.st_mode & kPermissionBits) | S_IXUSR) != 0) {
    error = errno;
  }
  if (error == 0) error = WriteAll(fd.get(), bytes);
  // A full disk may only show at the flush; asking for it here keeps the file still ours to repair.
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0 && !created) {
    // Take back a partial write, so that the next attempt does not join a fragment.
    (void)::ftruncate(fd.get(), before.st_size);
  }
  if (const int close_error = fd.Close(); error == 0) error = close_error;
  if (error != 0) {
    if (created) ::unlink(path.c_str());
    throw FileErrorFromErrno(path, error);
  }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) throw FileErrorFromErrno(path_, errno);
  // Left uninitialised, the buffer's pages are only touched as far as the file's bytes fill it.
  buffer_ = std::make_unique_for_overwrite<char[]>(kOutputBufferSize);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kOutputBufferSize);
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Write(const void* data, size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) throw FileErrorFromErrno(path_, errno);
}

void OutputFile::Close() {
  std::FILE* f = std::exchange(file_, nullptr);
  if (f != nullptr && std::fclose(f) != 0) throw FileErrorFromErrno(path_, errno);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

bool FileExists(const std::string& file_name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::path(file_name), ignored);
}

std::string FileExtension(std::string_view file_name) {
  const size_t separator = file_name.rfind('/');
  const std::string_view name =
      separator == std::string_view::npos ? file_name : file_name.substr(separator + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

}  // namespace quilldeck
