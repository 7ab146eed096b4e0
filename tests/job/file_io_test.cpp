// The shared file helpers: bounded reads that never wait, replacement that keeps or sets permissions,
// and failures that name the file with the system's text.
#include "job/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "job/errors.h"
#include "temp_dir.h"

namespace quilldeck {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

unsigned PermissionsOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(ReadWholeFile, GivesTheBytesOrTheReason) {
  TempDir dir;
  WriteBytes(dir / "ten", "0123456789");
  // Larger than one read, so the buffer sized from the file's length is filled by several reads.
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  WriteBytes(dir / "big", big);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    size_t max_bytes;
    std::string text;
    int error;
  } cases[] = {
      {"ten", 10, "0123456789", 0},
      {"ten", 9, "", EFBIG},
      {"big", big.size(), big, 0},
      {"big", big.size() - 1, "", EFBIG},
      {"missing", 100, "", ENOENT},
      // A pipe without a writer is read as empty at once; a blocking read would wait forever here.
      {"pipe", 100, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.max_bytes));
    const FileContents result = ReadWholeFile(dir / c.name, c.max_bytes);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.error, c.error);
  }
  // A file whose length says 0 but that has bytes (the kernel's own files) is read to its end.
  const FileContents status = ReadWholeFile("/proc/self/status");
  EXPECT_EQ(status.error, 0);
  EXPECT_NE(status.text.find("\nPid:"), std::string::npos);
}

TEST(ReplaceFileContents, KeepsAnOldFilesPermissionsAndSetsANewOnes) {
  TempDir dir;
  const mode_t old_umask = ::umask(022);
  ReplaceFileContents(dir / "private", "secret", 0600);
  EXPECT_EQ(PermissionsOf(dir / "private"), 0600u);
  ReplaceFileContents(dir / "shared", "a");
  EXPECT_EQ(PermissionsOf(dir / "shared"), 0644u);
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 0640), 0);
  ReplaceFileContents(dir / "shared", "b", 0600);
  EXPECT_EQ(PermissionsOf(dir / "shared"), 0640u);
  EXPECT_EQ(ReadBytes(dir / "shared"), "b");
  ::umask(old_umask);
  // Nothing but the two files is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Written piece by piece: the old content stays until Commit, and a file given up leaves nothing behind.
TEST(ReplacingFile, TheOldContentStaysUntilCommitted) {
  TempDir dir;
  WriteBytes(dir / "out.sup", "old");
  {
    ReplacingFile file(dir / "out.sup");
    file.Write("new ");
    EXPECT_EQ(ReadBytes(dir / "out.sup"), "old");
    // Given up (an error part way through a run).
  }
  EXPECT_EQ(ReadBytes(dir / "out.sup"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  ReplacingFile file(dir / "out.sup");
  file.Write("new ");
  file.Write("content");
  file.Commit();
  EXPECT_EQ(ReadBytes(dir / "out.sup"), "new content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Every failure is a FileError that carries the path, the errno and the system's text for it.
TEST(FileIo, FailuresNameTheFileAndTheSystemsReason) {
  TempDir dir;
  const std::string no_folder = dir / "missing/file";
  const struct {
    const char* what;
    std::string path;
    int error;
    std::function<void(const std::string&)> action;
  } cases[] = {
      {"append to a full device", "/dev/full", ENOSPC,
       [](const std::string& path) { AppendToFile(path, "line\n"); }},
      {"append in a missing folder", no_folder, ENOENT,
       [](const std::string& path) {
         AppendToFile(path, "line\n", {"#!/bin/sh\n", true});
       }},
      {"replace in a missing folder", no_folder, ENOENT,
       [](const std::string& path) { ReplaceFileContents(path, "x"); }},
      {"buffered writes to a full device", "/dev/full", ENOSPC,
       [](const std::string& path) {
         OutputFile file(path);
         file.Write(std::string(100, 'x'));
         file.Close();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.action(c.path);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(e.error_code(), c.error);
      EXPECT_EQ(std::string(e.what()), c.error == ENOENT ? "File not found" : std::strerror(c.error));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(FileExtension, IsTakenFromTheFileNameOnly) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"movie.srt", ".srt"},
      {"/home/a/movie.en.Srt", ".Srt"},
      {"/home/a.srt/movie", ""},
      {"/home/a.b/movie.txt", ".txt"},
      {"movie", ""},
      {"movie.", "."},
      {".srt", ".srt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExtension(c.name), c.expected);
  }
}

}  // namespace
}  // namespace quilldeck
