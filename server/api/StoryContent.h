// The story content the server's rules check against: which episodes, chapters, chapter
// variants and pages exist, and which premium answers cost how many rubies. Read once at start
// from the same page-encrypted "main.db" the game ships (tables stories and scenes), then only
// read: safe to share between threads.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace server {

class StoryContent {
public:
    struct Story {
        int storyId = 0;
        int episodeId = 0;
        int chapterId = 0;
        int lower = 0;
        std::string name;
        std::vector<int> pages;  // page ids, ascending
        // Answer pages that cost rubies: page id -> (billing id, price).
        std::map<int, std::pair<std::string, int>> premiumPages;
    };

    // Reads the database at `path`, opened with `passphrase`. Returns false with a reason when
    // the file cannot be opened or lacks the stories table; rows that make no sense (ids not
    // positive, pages of unknown stories) are skipped with one line in the log.
    bool load(const std::string& path, const std::string& passphrase, std::string& error);

    bool empty() const { return m_stories.empty(); }
    size_t storyCount() const { return m_stories.size(); }

    const Story* story(int storyId) const;
    bool hasPage(int storyId, int pageId) const;
    bool hasEpisode(int episodeId) const { return m_chapters.count(episodeId) != 0; }
    std::vector<int> episodes() const;
    // The chapters of an episode, ascending (empty for an unknown episode).
    const std::vector<int>& chapters(int episodeId) const;
    bool hasChapter(int episodeId, int chapterId) const;
    int firstChapter(int episodeId) const;  // 0 for an unknown episode
    // The chapter before `chapterId` in the episode; 0 when there is none.
    int previousChapter(int episodeId, int chapterId) const;
    // The variants of a chapter, in table order.
    std::vector<const Story*> variants(int episodeId, int chapterId) const;
    const Story* variantByName(int episodeId, int chapterId, const std::string& name) const;
    // The ruby price of a premium answer of a chapter; false when no page of the chapter has
    // that billing id with a price of 1 or more.
    bool premiumPrice(int episodeId, int chapterId, const std::string& billingId, int& ruby) const;

    // The billing id and price of a page that is a premium answer; false for any other page.
    bool premiumPage(int storyId, int pageId, std::string& billingId, int& ruby) const;

private:
    std::vector<Story> m_stories;                // table order
    std::map<int, size_t> m_byId;                // story id -> index
    std::map<int, std::vector<int>> m_chapters;  // episode id -> chapters
    std::map<std::pair<int, int>, std::map<std::string, int>>
        m_premium;  // (episode, chapter) -> billing -> ruby
};

}  // namespace server
