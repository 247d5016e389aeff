// The back-off of lists that could not be loaded: the waits (the first,
// doubling, capped), the one try still wanted per list, the end of a failure
// with the list's answer or a tap on its link, and a new user's serial that
// ends every try of the one before.
#include <gtest/gtest.h>

#include "YnListRetries.h"

TEST(ListRetries, WaitsDoubleUpToTheCapPerList)
{
    CYnListRetries retries(5000, 300000);
    retries.reset(1);
    unsigned token = 0;
    std::vector<int> waits;
    for (int i = 0; i < 9; ++i) waits.push_back(retries.failed(7, 1, token));
    EXPECT_EQ(waits, (std::vector<int>{5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000, 300000}));
    // Another list starts at the first wait; many failures never overflow.
    EXPECT_EQ(retries.failed(8, 1, token), 5000);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(retries.failed(9, 1, token) <= 300000, true);
    EXPECT_EQ(retries.failedKeys(), (std::vector<int>{7, 8, 9}));

    // The list answered: its failure and its waits start over.
    EXPECT_TRUE(retries.answered(7, 1));
    EXPECT_FALSE(retries.isFailed(7));
    EXPECT_FALSE(retries.answered(7, 1)) << "answered once";
    EXPECT_EQ(retries.failed(7, 1, token), 5000);

    retries.setFirstMs(300);
    EXPECT_EQ(retries.failed(10, 1, token), 300);
}

TEST(ListRetries, OnlyTheNewestTryIsWanted)
{
    CYnListRetries retries(5000, 300000);
    retries.reset(3);
    unsigned first = 0, second = 0, other = 0;
    retries.failed(1, 3, first);
    retries.failed(2, 3, other);
    EXPECT_TRUE(retries.wanted(1, 3, first));
    // Failed again before its try: only the new try goes.
    retries.failed(1, 3, second);
    EXPECT_NE(first, second);
    EXPECT_NE(second, other);
    EXPECT_FALSE(retries.wanted(1, 3, first));
    EXPECT_TRUE(retries.wanted(1, 3, second));
    // Asked for at once: the try on the timer is not wanted any more.
    EXPECT_TRUE(retries.tryNow(1, 3));
    EXPECT_FALSE(retries.wanted(1, 3, second));
    EXPECT_TRUE(retries.isFailed(1)) << "still failed until it answers";
    EXPECT_FALSE(retries.tryNow(5, 3)) << "a list that did not fail";
    // An answer ends the try.
    EXPECT_TRUE(retries.answered(2, 3));
    EXPECT_FALSE(retries.wanted(2, 3, other));
}

TEST(ListRetries, ANewSerialEndsTheTriesOfTheOneBefore)
{
    CYnListRetries retries(5000, 300000);
    retries.reset(1);
    unsigned token = 0;
    retries.failed(1, 1, token);
    retries.reset(2);
    EXPECT_FALSE(retries.wanted(1, 1, token));
    EXPECT_FALSE(retries.isFailed(1));
    // A failure of the earlier user that comes late counts for nobody.
    unsigned late = 0;
    EXPECT_EQ(retries.failed(1, 1, late), -1);
    EXPECT_FALSE(retries.isFailed(1));
    EXPECT_FALSE(retries.answered(1, 1));
    EXPECT_FALSE(retries.tryNow(1, 1));
    EXPECT_EQ(retries.failed(1, 2, token), 5000);
    EXPECT_TRUE(retries.wanted(1, 2, token));
    EXPECT_FALSE(retries.wanted(1, 1, token));
}
