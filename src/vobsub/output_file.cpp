/*
 * Writes a text file in one go and tells whether two paths meet.
 */
#include "vobsub/output_file.h"

#include <filesystem>
#include <system_error>

namespace quilldeck {

void WriteTextFile(const std::string& path, std::string_view text) {
  OutputFile file(path);
  file.Write(text);
  // The destructor ignores a failed fclose; this call throws.
  file.Close();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  // An output not yet created makes equivalent fail, so resolved paths are compared.
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

}  // namespace quilldeck
