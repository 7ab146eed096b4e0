// Running quilldeck-cli (and the third-party readers) from the end-to-end tests: through /bin/sh in a
// scratch folder, under a time limit, with stdout and stderr captured.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quilldeck::e2e {

namespace fs = std::filesystem;

struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh scratch folder, quilldeck_KIND_PID, with _TEST added inside a test so that no two tests share
// one; what an earlier run left in it goes.
inline fs::path FreshScratchFolder(std::string_view kind) {
  std::string name = "quilldeck_" + std::string(kind) + "_" + std::to_string(getpid());
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
    name += "_" + std::string(test->name());
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Removes a scratch folder, one that a test made read-only included.
inline void RemoveScratchFolder(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ignored;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir, ignored);
}

// Quotes a word for /bin/sh.
inline std::string Quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command line in `dir`; a command still running after `timeout_seconds` is stopped and
// reports the shell status 124.
inline Result RunShell(const std::string& command, const fs::path& dir, int timeout_seconds = 300) {
  const fs::path out = dir / ".out", err = dir / ".err";
  const std::string line = "cd " + Quote(dir.string()) + " && timeout -k 10 " +
                           std::to_string(timeout_seconds) + " " + command + " >" + Quote(out.string()) +
                           " 2>" + Quote(err.string());
  const int status = std::system(line.c_str());
  Result r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

#ifdef QUILLDECK_CLI_PATH
// The command line of quilldeck-cli with these arguments.
inline std::string Cli(const std::vector<std::string>& args) {
  std::string line = Quote(QUILLDECK_CLI_PATH);
  for (const auto& a : args) line += " " + Quote(a);
  return line;
}
#endif

inline bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quilldeck::e2e
