// Growable arrays: growth by doubling, erase, shrink, copy, null handles,
// and element lifetimes for non-trivial records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "array.hpp"

TEST(Array, GrowthDoublesFromCapacityOne) {
   struct Case {
      int pushes;
      size_t capacity;
   };
   // Capacity starts at one even for an empty array and doubles when full: five pushes go 1, 2, 4,
   // then 8, and nine pushes reach 16.
   const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {9, 16}};
   for (const Case& c : cases) {
      int* a = array_create_size<int>(0);
      for (int i = 0; i < c.pushes; i++)
         array_push_back(&a, i * 10);
      EXPECT_EQ(array_size(a), c.pushes) << c.pushes;
      EXPECT_EQ(array_reserved(a), c.capacity) << c.pushes;
      for (int i = 0; i < c.pushes; i++)
         EXPECT_EQ(a[i], i * 10);
      array_free(a);
   }
}

TEST(Array, CreateWithSizeReserves) {
   int* a = array_create_size<int>(7);
   EXPECT_EQ(array_size(a), 0);
   EXPECT_EQ(array_reserved(a), 7u);
   array_free(a);
}

TEST(Array, EraseRanges) {
   struct Case {
      int first, last;
      std::vector<int> left;
   };
   // Each case erases the half-open range [first, last) from 0..4, so {1, 3} removes 1 and 2 and
   // leaves {0, 3, 4}, while {0, 0} removes nothing.
   const Case cases[] = {
      {0, 0, {0, 1, 2, 3, 4}}, {4, 5, {0, 1, 2, 3}}, {0, 1, {1, 2, 3, 4}},
      {1, 3, {0, 3, 4}},       {0, 5, {}},
   };
   for (const Case& c : cases) {
      int* a = array_create<int>();
      for (int i = 0; i < 5; i++)
         array_push_back(&a, i);
      size_t cap = array_reserved(a);
      array_erase(&a, a + c.first, a + c.last);
      ASSERT_EQ(array_size(a), (int)c.left.size());
      for (size_t i = 0; i < c.left.size(); i++)
         EXPECT_EQ(a[i], c.left[i]);
      // Erasing only moves elements down and keeps the capacity that five pushes left.
      EXPECT_EQ(array_reserved(a), cap);
      array_free(a);
   }
   // An empty range of a null array changes nothing.
   int* none = nullptr;
   array_erase(&none, (int*)nullptr, (int*)nullptr);
   EXPECT_EQ(none, nullptr);
}

TEST(Array, ShrinkAndCopy) {
   int* a = array_create_size<int>(16);
   // Shrinking an empty array keeps one slot, not zero, and a copy of it reserves that one slot
   // too.
   array_shrink(&a);
   EXPECT_EQ(array_reserved(a), 1u);
   EXPECT_EQ(array_size(a), 0);
   int* e = array_copy(a);
   EXPECT_EQ(array_reserved(e), 1u);
   EXPECT_EQ(array_size(e), 0);
   for (int i = 0; i < 5; i++)
      array_push_back(&a, i);
   // With five elements, shrinking trims the capacity to exactly five, and the copy reserves the
   // same.
   array_shrink(&a);
   EXPECT_EQ(array_reserved(a), 5u);
   int* b = array_copy(a);
   EXPECT_EQ(array_reserved(b), 5u);
   EXPECT_EQ(array_size(b), 5);
   EXPECT_EQ(b[4], 4);
   array_free(a);
   array_free(b);
   array_free(e);
}

TEST(Array, NullHandle) {
   int* a = nullptr;
   // A null handle reads as size 0 and freeing it does nothing, but pushing to it or copying it
   // aborts with the "NULL array!" message.
   EXPECT_EQ(array_size(a), 0);
   array_free(a);  // harmless
   EXPECT_DEATH(array_push_back(&a, 1), "NULL array!");
   EXPECT_DEATH(array_copy(a), "NULL array!");
}

TEST(Array, NonTrivialElementsSurviveGrowthEraseAndCopy) {
   std::string* a = array_create<std::string>();
   // Forty pushes force several regrowths, so every string must reach the new storage intact.
   for (int i = 0; i < 40; i++)
      array_push_back(&a, std::string(30, char('a' + i % 26)) + std::to_string(i));
   // Erasing [1, 39) keeps only the first and the last string; 39 % 26 = 13 gives 'n' repeated,
   // then "39".
   array_erase(&a, a + 1, a + 39);
   ASSERT_EQ(array_size(a), 2);
   EXPECT_EQ(a[1], std::string(30, char('a' + 39 % 26)) + "39");
   std::string* b = array_copy(a);
   array_free(a);
   // b is read after a is freed, so the copy must hold its own strings.
   EXPECT_EQ(b[0], std::string(30, 'a') + "0");
   // Shrinking b to its two elements moves the strings once more, and the last one must survive
   // it.
   array_shrink(&b);
   EXPECT_EQ(array_back(b), std::string(30, char('a' + 39 % 26)) + "39");
   array_free(b);
}
