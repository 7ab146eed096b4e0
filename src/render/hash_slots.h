// A flat index of entries kept elsewhere, by a 64-bit hash, and the hashes the text engine's caches use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace quilldeck {

// Spreads every bit of a 64-bit value over all bits, so that the low bits can pick a slot.
constexpr uint64_t MixHash(uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBu;
  return h ^ (h >> 31);
}

// A hash of bytes, eight at a time: subtitle rows are a few dozen bytes.
inline uint64_t HashBytes(std::string_view bytes, uint64_t seed = 0) {
  uint64_t h = seed ^ (bytes.size() * 0x9E3779B97F4A7C15u);
  const char* p = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; left -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0x9E3779B97F4A7C15u;
    h ^= h >> 29;
  }
  if (left != 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, left);
    h = (h ^ word) * 0x9E3779B97F4A7C15u;
  }
  return MixHash(h);
}

inline uint64_t HashCodePoints(std::span<const uint32_t> text, uint64_t seed) {
  return HashBytes({reinterpret_cast<const char*>(text.data()), text.size_bytes()}, seed);
}

// Open addressing with linear probing in a power-of-two table that is never more than half full. Each
// slot holds the full hash, so a probe compares an entry only when its hash is the same. The entries are
// the caller's and must not move while indexed; nothing is ever removed but all at once.
template <class Entry>
class HashSlots {
 public:
  // The entry with this hash for which same(entry) holds, or null.
  template <class Same>
  Entry* Find(uint64_t hash, Same&& same) const {
    if (count_ == 0) return nullptr;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.Item == nullptr) return nullptr;
      if (slot.Hash == hash && same(*slot.Item)) return slot.Item;
    }
  }

  // Adds an entry that Find did not find.
  void Insert(uint64_t hash, Entry* entry) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Place(hash, entry);
    ++count_;
  }

  size_t Size() const { return count_; }

  // Forgets every entry; the table keeps its size.
  void Clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
  }

 private:
  struct Slot {
    uint64_t Hash = 0;
    Entry* Item = nullptr;
  };
  static constexpr size_t kFirstSlots = 256;

  void Place(uint64_t hash, Entry* entry) {
    size_t i = hash & mask_;
    while (slots_[i].Item != nullptr) i = (i + 1) & mask_;
    slots_[i] = {hash, entry};
  }

  void Grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.Item != nullptr) Place(slot.Hash, slot.Item);
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace quilldeck
