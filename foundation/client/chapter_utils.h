#pragma once
// The victory challenge of each campaign mission, by chapter.

#include <map>
#include <vector>

class ChapterUtils {
  public:
    ChapterUtils() = delete;

    static const std::map<int, std::vector<int>>& victoryChallenges();
    static bool HasChapter(int chapter);
    // The chapter's own list; an empty list for a chapter not in the table.
    static const std::vector<int>& GetVictoryChallenges(int chapter);
    static bool HasVictoryChallengeInChapter(int chapter, int missionInChapterIndex);
    // Mission numbers start at 1; -1 when there is none.
    static int GetVictoryChallengeId(int chapter, int missionInChapterIndex);
    static int GetMaxChapter();
};
