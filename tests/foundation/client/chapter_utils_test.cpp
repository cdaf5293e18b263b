/*
 * Checks the lookup of a mission's victory challenge id by chapter and mission number, and the
 * chapter queries beside it.
 */
#include "foundation/client/chapter_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(ChapterUtils, VictoryChallengeByChapterAndMissionNumber) {
    struct Case {
        int chapter;
        int mission;
        int expected;
    };
    // Missions count from 1. A number outside the chapter's list, such as 7 in chapter 2, and an
    // unknown chapter both give -1.
    const Case cases[] = {{1, 1, 38}, {3, 7, 1066}, {4, 10, 1148}, {2, 7, -1},
                          {5, 1, -1}, {1, 0, -1},   {1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChapterUtils::GetVictoryChallengeId(c.chapter, c.mission), c.expected)
            << c.chapter << "/" << c.mission;
    }
    EXPECT_EQ(ChapterUtils::GetMaxChapter(), 4);
    EXPECT_TRUE(ChapterUtils::HasChapter(2));
    EXPECT_FALSE(ChapterUtils::HasChapter(0));
    // Comparing addresses shows that the table's own list is returned, not a copy.
    EXPECT_EQ(&ChapterUtils::GetVictoryChallenges(3), &ChapterUtils::victoryChallenges().at(3));
    EXPECT_TRUE(ChapterUtils::GetVictoryChallenges(9).empty());
}

}  // namespace
