// The text engine's caches: one template states what each of them is.
// - Key: a 64-bit hash of the key and an equality test on the entry; entries hold their key.
// - Owner: the cache. Entries and the arrays they point to (MakeIn/KeepIn) live in its block memory at
//   fixed addresses until the cache is cleared; entries with a destructor get it called then.
// - Eviction: everything at once, never on its own. Its owner asks Full() at a point where nothing still
//   points into the cache (before a new row is shaped, before a face is opened) and calls Clear() there.
//   Subtitle text repeats a small vocabulary, so a cache that fills up is rare and a partial eviction not
//   worth its bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace quilldeck {

// The hashes the caches are keyed by.
inline uint64_t HashBytes(std::string_view bytes, uint64_t seed = 0) {
  return std::hash<std::string_view>{}(bytes) ^ (seed * 0x9E3779B97F4A7C15u);
}
inline uint64_t HashCodePoints(std::span<const uint32_t> text, uint64_t seed) {
  return HashBytes({reinterpret_cast<const char*>(text.data()), text.size_bytes()}, seed);
}

template <class Entry>
class BoundedCache {
 public:
  BoundedCache(size_t max_entries, size_t first_block_bytes)
      : max_entries_(max_entries), memory_(first_block_bytes) {}
  ~BoundedCache() { Clear(); }
  BoundedCache(const BoundedCache&) = delete;
  BoundedCache& operator=(const BoundedCache&) = delete;

  // The entry with this hash for which same(entry) holds, or null.
  template <class Same>
  Entry* Find(uint64_t hash, Same&& same) const {
    for (auto [at, end] = index_.equal_range(hash); at != end; ++at) {
      if (same(*at->second)) return at->second;
    }
    return nullptr;
  }

  // Adds an entry that Find did not find. Its arrays may already be in Memory().
  Entry* Insert(uint64_t hash, Entry&& entry) {
    Entry* added = std::construct_at(static_cast<Entry*>(memory_.allocate(sizeof(Entry), alignof(Entry))),
                                     std::move(entry));
    if constexpr (!std::is_trivially_destructible_v<Entry>) destroy_.push_back(added);
    index_.emplace(hash, added);
    return added;
  }

  // A copy of `items` in the cache's memory, for an entry to point to.
  template <class T>
  std::span<const T> Keep(std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (items.empty()) return {};
    void* copy = memory_.allocate(items.size_bytes(), alignof(T));
    std::memcpy(copy, items.data(), items.size_bytes());
    return {static_cast<const T*>(copy), items.size()};
  }

  bool Full() const { return index_.size() >= max_entries_; }
  size_t Size() const { return index_.size(); }

  void Clear() {
    for (Entry* entry : destroy_) std::destroy_at(entry);
    destroy_.clear();
    index_.clear();
    memory_.release();
  }

 private:
  size_t max_entries_;
  std::pmr::monotonic_buffer_resource memory_;
  std::unordered_multimap<uint64_t, Entry*> index_;
  std::vector<Entry*> destroy_;  // entries whose destructor must run on Clear
};

}  // namespace quilldeck
