#include "render/bounded_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quilldeck {
namespace {

// An entry with a destructor and an array kept in the cache's memory; Clear must run the one and drop
// the other, and entries stay where they are until then.
struct Entry {
  std::string Key;
  std::span<const int> Values;
  std::shared_ptr<int> Alive;
};

TEST(BoundedCache, KeepsEntriesInPlaceUntilClearedAtTheBound) {
  auto alive = std::make_shared<int>(0);
  BoundedCache<Entry> cache(/*max_entries=*/3, /*first_block_bytes=*/64);
  const Entry* first = nullptr;
  for (int i = 0; !cache.Full(); ++i) {
    const std::string key = "key" + std::to_string(i);
    const int values[] = {i, i + 1, i + 2};
    const Entry* added =
        cache.Insert(HashBytes(key), Entry{key, cache.Keep(std::span<const int>(values)), alive});
    if (first == nullptr) first = added;
  }
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(alive.use_count(), 4);
  // Later insertions into more blocks moved nothing.
  EXPECT_EQ(cache.Find(HashBytes("key0"), [](const Entry& e) { return e.Key == "key0"; }), first);
  EXPECT_EQ(first->Values[2], 2);
  const Entry* last = cache.Find(HashBytes("key2"), [](const Entry& e) { return e.Key == "key2"; });
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Values[0], 2);

  cache.Clear();
  EXPECT_FALSE(cache.Full());
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_EQ(cache.Find(HashBytes("key0"), [](const Entry& e) { return e.Key == "key0"; }), nullptr);

  cache.Insert(HashBytes("again"), Entry{"again", {}, alive});
  EXPECT_EQ(alive.use_count(), 2);
}

// Entries whose hashes are equal are told apart by the equality test, and texts that differ in one byte
// or in their length only, or equal texts with other seeds, hash apart.
TEST(BoundedCache, EqualHashesAndNearKeys) {
  BoundedCache<Entry> cache(/*max_entries=*/8, /*first_block_bytes=*/64);
  const uint64_t same_hash = 42;
  for (const char* key : {"a", "b", "c"}) cache.Insert(same_hash, Entry{key, {}, nullptr});
  for (const char* key : {"a", "b", "c"}) {
    const Entry* found = cache.Find(same_hash, [&](const Entry& e) { return e.Key == key; });
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->Key, key);
  }
  EXPECT_EQ(cache.Find(same_hash, [](const Entry& e) { return e.Key == "d"; }), nullptr);

  const std::string base = "The quick brown fox";
  std::string changed = base;
  changed[12] = 'X';
  EXPECT_NE(HashBytes(base), HashBytes(changed));
  EXPECT_NE(HashBytes(base), HashBytes(base.substr(0, 18)));
  EXPECT_NE(HashBytes(base, 1), HashBytes(base, 2));
}

}  // namespace
}  // namespace quilldeck
