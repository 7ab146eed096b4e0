// Loads arbitrary bytes as a subtitle file. The first byte picks the name (.srt, .txt or .sub by its value
// modulo 3, so the seeds start with "0", "1" or "2"), the rest is the file. Every input must end in entries,
// a message or one of our own errors, and every stored entry must be one the rest of the program can use:
// one block of at most three plain rows, texts without line ends, and valid UTF-8 unless the file declared
// itself UTF-8.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "job/errors.h"
#include "job/user_feedback.h"
#include "job/utf8.h"
#include "subtitle/subtitle.h"

namespace {

constexpr const char* kFileNames[] = {"input.srt", "input.txt", "input.sub"};
constexpr size_t kFileNameCount = sizeof(kFileNames) / sizeof(kFileNames[0]);

// One folder per fuzzing process, removed when the process ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilldeck_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

const std::filesystem::path& Scratch() {
  static const ScratchDir scratch;
  return scratch.path();
}

void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

bool IsUsableText(std::string_view text, bool utf8_bom) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  return utf8_bom || quilldeck::IsValidUtf8(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path path = Scratch() / kFileNames[data[0] % kFileNameCount];
  WriteFile(path, data + 1, size - 1);

  quilldeck::TSubtitle subtitle;
  quilldeck::SilentFeedback feedback;
  try {
    subtitle.LoadFromFile(path.string(), true, feedback);
  } catch (const quilldeck::Error&) {
    // Bad numbers and unreadable files are expected outcomes; what was stored before must still hold.
  }
  for (int i = 1; i <= subtitle.Count(); ++i) {
    const quilldeck::TSubtitleLine& line = subtitle.GetLine(i);
    if (line.Blocks.size() != 1 || line.Blocks[0].Rows.size() > 3) __builtin_trap();
    for (const quilldeck::TStyledRow& row : line.Blocks[0].Rows) {
      if (row.size() != 1 || row[0].Style != 0 || !IsUsableText(row[0].Text, subtitle.Utf8Bom()))
        __builtin_trap();
    }
  }
  return 0;
}
