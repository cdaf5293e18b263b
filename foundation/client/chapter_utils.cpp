/*
 * Looks up challenge ids in one fixed table keyed by chapter, where a mission's place in the list
 * is its number. The other methods all read that table, and the id lookup checks the range before
 * it indexes.
 */
#include "foundation/client/chapter_utils.h"

#include <algorithm>

const std::map<int, std::vector<int>>& ChapterUtils::victoryChallenges() {
    static const std::map<int, std::vector<int>> table = {
        {1, {38, 1048, 1049, 1050, 1051, 1072}},
        {2, {1043, 1073, 1074, 1069, 1070, 1044}},
        {3, {1047, 1075, 40, 1042, 1063, 1071, 1066}},
        {4, {1123, 1127, 1160, 1133, 1139, 1152, 1141, 1146, 1147, 1148}},
    };
    return table;
}

bool ChapterUtils::HasChapter(int chapter) {
    return victoryChallenges().count(chapter) != 0;
}

const std::vector<int>& ChapterUtils::GetVictoryChallenges(int chapter) {
    // Static, so the returned reference stays valid.
    static const std::vector<int> none;
    auto it = victoryChallenges().find(chapter);
    return it != victoryChallenges().end() ? it->second : none;
}

bool ChapterUtils::HasVictoryChallengeInChapter(int chapter, int missionInChapterIndex) {
    return missionInChapterIndex > 0 && HasChapter(chapter) &&
           static_cast<int>(GetVictoryChallenges(chapter).size()) >= missionInChapterIndex;
}

int ChapterUtils::GetVictoryChallengeId(int chapter, int missionInChapterIndex) {
    if (!HasVictoryChallengeInChapter(chapter, missionInChapterIndex)) {
        return -1;
    }
    // Missions count from 1: chapter 3 has seven entries, so mission 7 reads index 6 and gives
    // 1066, while mission 8 has already returned -1.
    return GetVictoryChallenges(chapter)[static_cast<std::size_t>(missionInChapterIndex - 1)];
}

int ChapterUtils::GetMaxChapter() {
    int max = 0;
    for (const auto& [chapter, list] : victoryChallenges()) {
        max = std::max(max, chapter);
    }
    return max;
}
