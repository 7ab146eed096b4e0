#include "render/hash_slots.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace quilldeck {
namespace {

struct Item {
  std::string Key;
  int Value = 0;
};

// Keys given one hash force every look-up through a chain of probes, across the table's growth: each
// key still finds its own entry, and a key never added finds none.
TEST(HashSlots, FindsEveryEntryThroughCollisionsAndGrowth) {
  for (const bool same_hash : {false, true}) {
    SCOPED_TRACE(same_hash ? "one hash for all" : "hashes of the keys");
    std::deque<Item> items;  // entries stay put as the deque grows at its end
    HashSlots<const Item> index;
    auto hash_of = [&](const std::string& key) { return same_hash ? uint64_t{42} : HashBytes(key); };
    auto find = [&](const std::string& key) {
      return index.Find(hash_of(key), [&](const Item& item) { return item.Key == key; });
    };
    for (int i = 0; i < 700; ++i) {
      const std::string key = "word " + std::to_string(i);
      ASSERT_EQ(find(key), nullptr) << key;
      items.push_back({key, i});
      index.Insert(hash_of(key), &items.back());
    }
    EXPECT_EQ(index.Size(), 700u);
    for (int i = 0; i < 700; ++i) {
      const Item* found = find("word " + std::to_string(i));
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(found->Value, i);
    }
    EXPECT_EQ(find("word 700"), nullptr);

    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(find("word 3"), nullptr);
    items.push_back({"word 3", -3});
    index.Insert(hash_of("word 3"), &items.back());
    ASSERT_NE(find("word 3"), nullptr);
    EXPECT_EQ(find("word 3")->Value, -3);
  }
}

// Texts that differ in one byte, in their length only, or past the first eight bytes hash apart; the
// seed separates equal texts.
TEST(HashSlots, HashesTellNearTextsApart) {
  const std::string base = "The quick brown fox";
  std::string changed = base;
  changed[12] = 'X';
  EXPECT_NE(HashBytes(base), HashBytes(changed));
  EXPECT_NE(HashBytes(base), HashBytes(base.substr(0, 18)));
  EXPECT_NE(HashBytes(std::string(8, '\0')), HashBytes(std::string(9, '\0')));
  EXPECT_NE(HashBytes(base, 1), HashBytes(base, 2));
  EXPECT_EQ(HashBytes(base), HashBytes(std::string(base)));
}

}  // namespace
}  // namespace quilldeck
