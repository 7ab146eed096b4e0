// The fifteen parameters of an unattended run from arbitrary bytes: the input is split on NUL bytes into
// up to twenty arguments, then examined and applied as the program does at start. Only our own errors
// may escape, the parameters must be exactly the first fifteen arguments, and every setting must stay
// inside its range whatever the texts were, also after an error stopped the applying half-way.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "job/command_line.h"
#include "job/conversion_settings.h"
#include "job/errors.h"

namespace {

using quilldeck::ConversionSettings;

constexpr size_t kMaxArguments = 20;

std::vector<std::string> SplitOnNul(std::string_view bytes) {
  std::vector<std::string> args;
  while (args.size() < kMaxArguments) {
    const size_t end = bytes.find('\0');
    args.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return args;
}

bool AllGiven(const std::vector<std::string>& args) {
  if (args.size() < quilldeck::kParameterCount) return false;
  for (size_t i = 0; i < quilldeck::kParameterCount; ++i) {
    if (args[i].empty() || args[i] == quilldeck::PlaceholderWords()[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = SplitOnNul({reinterpret_cast<const char*>(data), size});
  const auto params = quilldeck::DecideMode(args);
  QD_FUZZ_CHECK(params.has_value() == AllGiven(args));
  if (!params) return 0;
  for (size_t i = 0; i < quilldeck::kParameterCount; ++i) QD_FUZZ_CHECK(params->Texts[i] == args[i]);

  ConversionSettings settings;
  settings.ResetToDefaults();
  try {
    quilldeck::ApplyFirstPortion(*params, settings);
    QD_FUZZ_CHECK(settings.SubtitleFileName == args[0]);
    QD_FUZZ_CHECK(settings.FontName.find('_') == std::string::npos);
    QD_FUZZ_CHECK(settings.FontName.size() == args[1].size());
    quilldeck::fuzz::CheckSettingRanges(settings);
    settings.RefreshColorBoxes();
    quilldeck::ApplySecondPortion(*params, settings);
  } catch (const quilldeck::Error& e) {
    // The message names the failing text between double quotes.
    QD_FUZZ_CHECK(std::string_view(e.what()).starts_with('"'));
  }
  quilldeck::fuzz::CheckSettingRanges(settings);
  return 0;
}
