#include <gtest/gtest.h>

#include "engine/base/kwPDFCustomRepository.h"

using namespace kw;

namespace {

using TEntry = TkwPDFCrossReferenceEntry;

}  // namespace

TEST(BaseReferences, EntriesBecomeTheirPlaceholdersOnFirstUse) {
  TkwPDFBaseReferences store;
  store.AddEntry(3, {1234, 2, TEntry::ckInUse});
  store.AddEntry(4, {0, 65535, TEntry::ckFree});
  store.AddEntry(5, {9, 7, TEntry::ckInStream});
  store.AddEntry(3, {99, 0, TEntry::ckInUse});  // present: the first entry stays
  store.AddEntry(6, {1, 0, TEntry::ckNone});    // nothing to store
  EXPECT_EQ(store.Count(), 3u);
  EXPECT_FALSE(store.Contains(6));

  auto* inUse = kwAsReference(store.Get(3));
  ASSERT_TRUE(inUse);
  EXPECT_EQ(inUse->Number(), 3);
  EXPECT_EQ(inUse->Generation(), 2);
  EXPECT_EQ(inUse->Offset(), 1234);
  EXPECT_TRUE(inUse->IsSlot());
  EXPECT_FALSE(inUse->IsFree());
  EXPECT_EQ(store.Get(3), inUse);  // made once
  EXPECT_TRUE(kwAsReference(store.Get(4))->IsFree());
  auto* element = store.Get(5);
  ASSERT_EQ(element->ObjectType(), TkwPDFBaseType::otStreamElement);
  EXPECT_EQ(element->Number(), 9);
  EXPECT_EQ(static_cast<TkwPDFStreamElement*>(element)->Index(), 7);

  // A loaded object replaces the placeholder; removing forgets the entry too.
  store.Set(3, new TkwPDFInteger(42));
  EXPECT_EQ(store.Get(3)->ObjectType(), TkwPDFBaseType::otInteger);
  EXPECT_EQ(store.Count(), 3u);
  store.Remove(3);
  EXPECT_FALSE(store.Contains(3));
  EXPECT_EQ(store.Get(3), nullptr);
  EXPECT_EQ(store.Count(), 2u);
}

TEST(BaseReferences, HugeNumbersDoNotGrowTheFlatTable) {
  // Numbers a hostile file may use: each one kept, none allocating a table
  // up to it; a number the flat part grows over moves into it.
  TkwPDFBaseReferences store;
  const int32_t keys[] = {2147483646, 100000, 0, 4095, 4096, -3};
  for (int32_t key : keys) store.AddEntry(key, {key, 0, TEntry::ckInUse});
  EXPECT_EQ(store.Count(), 6u);
  EXPECT_EQ(store.MaxKey(), 2147483646);
  for (int k = 1; k < 30000; ++k) store.AddEntry(k, {k, 0, TEntry::ckInUse});
  EXPECT_EQ(store.Count(), 30003u);  // 0..29999, 100000, the largest and -3
  for (int32_t key : keys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(store.Contains(key));
    EXPECT_EQ(kwAsReference(store.Get(key))->Offset(), key);
  }
  std::vector<int32_t> all = store.Keys();
  EXPECT_EQ(all.size(), store.Count());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.begin() + 30000));
  store.Remove(2147483646);
  store.Remove(-3);
  store.Remove(123456);  // absent: nothing changes
  EXPECT_EQ(store.Count(), 30001u);
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_FALSE(store.Contains(0));
}
