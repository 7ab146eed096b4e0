#include "bluray/pgs_run_coder.h"

#include <algorithm>

#include "bluray/pgs_format.h"

namespace quilldeck::bluray {

void AppendRun(std::vector<uint8_t>& out, int length, uint8_t entry) {
  while (length > 0) {
    const int n = std::min(length, kMaxRunLength);
    length -= n;
    // One or two pixels of an entry other than 0 are cheaper as single bytes than as a run code.
    if (entry != 0 && n <= 2) {
      out.insert(out.end(), static_cast<size_t>(n), entry);
      continue;
    }
    out.push_back(kRunEscape);
    const uint8_t color_flag = entry != 0 ? kRunColor : 0;
    if (n <= kShortRunMax) {
      out.push_back(static_cast<uint8_t>(color_flag | n));
    } else {
      out.push_back(static_cast<uint8_t>(color_flag | kRunLong | (n >> 8)));
      out.push_back(static_cast<uint8_t>(n & 0xFF));
    }
    if (entry != 0) out.push_back(entry);
  }
}

void EncodeObject(const IndexedObject& object, std::vector<uint8_t>& out) {
  for (int y = 0; y < object.Height; ++y) {
    const uint8_t* row = object.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(object.Width);
    int x = 0;
    while (x < object.Width) {
      const uint8_t entry = row[x];
      int end = x + 1;
      while (end < object.Width && row[end] == entry) ++end;
      AppendRun(out, end - x, entry);
      x = end;
    }
    // end of line
    out.push_back(kRunEscape);
    out.push_back(kRunEscape);
  }
}

}  // namespace quilldeck::bluray
