// src/story: the story engine: the story and character records read from the master data and
// the story state (GameManager); the story player and its screens belong here too. Builds on
// src/data for master data, user data and saves, on src/framework for sounds, popups, dialogs and
// scene switches, and on the engine's storage (JSON rows) and render (the pictures of pages).
#pragma once

#include "data/SingletonLifecycle.h"
#include "framework/KRUpdateListener.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}
namespace kestro {
class KRScene;
}
class CharacterImageData;
class SceneMasterData;
class StoryMasterData;

// The story state: the single owner of the reading position (episode, story, page and the pages
// shown on the way there), the open question, the running story point, the reading modes (auto,
// skip, reverse) and the reader's text settings. It walks the page structure (plain pages,
// questions with their answer branches, branch ends), assembles page texts, saves and restores
// the position through SaveManager, unlocks stills shown as backgrounds and decides what happens
// when a story ends. It draws nothing: the story player polls it every frame (`isDataLoaded`,
// `getCurrentSceneMasterData`) and reports with `endResourceLoad` when a page is on screen.
//
// Pages are looked up in the story record by id on every use, never kept as pointers, so a reload
// of the master data cannot leave a dangling page: until the story is opened again its pages are
// simply gone (no current page). Page pointers handed out stay valid until the master data or the
// story's pages are loaded again.
//
// Bad content never stops the reader: a question never closed is closed by the last page, a
// question without answers reads as a plain page, an answer with an empty branch goes on at the
// question's branch end, and a save naming pages that no longer exist restarts its chapter at the
// first page. Each case writes one diagnostic line.
//
// Singleton, registered as a per-frame update listener with the scene manager when that exists;
// main thread only.
class GameManager final : public kestro::KRUpdateListener {
public:
    // One answer of the open question.
    struct QuestionData {
        // The answer label: the choice page's text, assembled as `getText` does.
        std::string text;
        // The first page of the answer's branch (the choice page id + 1).
        int nextPageId = 0;
        int choicePageId = 0;
        // The price in rubies of a premium answer; 0 for a free one.
        int ruby = 0;
        std::string billingId;
    };

    // Reading modes (bits of the mode flags).
    static constexpr int kModeAuto = 0x01;
    static constexpr int kModeSkip = 0x02;
    // The player shows the current page again (after a language switch or a loaded position).
    static constexpr int kModeRestartDisplay = 0x10;
    static constexpr int kModeReverse = 0x40;

    // Load states: an advance was asked for, the advance runs on this frame, the page data is
    // ready for the player, the page is on screen and waits for the reader.
    static constexpr int kLoadStateRequested = 1;
    static constexpr int kLoadStateAdvancing = 2;
    static constexpr int kLoadStateReady = 3;
    static constexpr int kLoadStateShown = 4;

    // Makes the scene that plays a story; registered by the story player at start-up.
    using GameSceneFactory = std::function<kestro::KRScene*()>;
    // Makes the main menu scene that opens with the named layout as its first screen; registered
    // by the main menu at start-up.
    using MainMenuSceneFactory = std::function<kestro::KRScene*(const std::string& firstLayout)>;

    // Creates the instance (nothing happens when it exists): the settings caches are read from
    // their keys and the instance registers for per-frame updates. Always succeeds.
    static bool create();
    // Unregisters and deletes the instance.
    static void destroy();
    // The instance, or nullptr before `create`.
    static GameManager* getInstance() { return s_pInstance; }

    // --- Scenes of other screens -----------------------------------------------------------------

    // `startGame` makes the running scene with this factory. Without one, `startGame` does
    // everything else and logs that no scene could be made.
    void setGameSceneFactory(GameSceneFactory factory) { m_gameSceneFactory = std::move(factory); }
    // The end of the prologue and of an ending open the main menu with this factory; without one
    // they stop there (one diagnostic line).
    void setMainMenuSceneFactory(MainMenuSceneFactory factory) {
        m_mainMenuSceneFactory = std::move(factory);
    }

    // --- Opening and leaving a story ----------------------------------------------------------------

    // Opens the story at its first page, takes the story point saved for its episode, and
    // auto-saves. False, with the previous position left as it was, when the story has no pages.
    bool loadGame(int storyId);
    // Opens the chapter's variant for the episode's saved point; false when the chapter has none.
    bool loadGame(int episodeId, int chapterId);
    // Opens the chapter's variant with that name; false when there is none.
    bool loadGameByName(int episodeId, int chapterId, const std::string& name);
    // Open the chapter's variant with the highest (happy) or the lowest (good) lower bound.
    bool loadHappyEnd(int episodeId, int chapterId);
    bool loadGoodEnd(int episodeId, int chapterId);
    // Restores the position saved for the episode (its chapter variant for the saved point, the
    // page history and the point). False, changing nothing, without a save or when its chapter has
    // no story. A save whose page history names pages the story no longer has restarts the chapter
    // at its first page (one diagnostic line); the save itself is left alone until the reader
    // moves on. A history that does not end at the saved page (the server moved the save to
    // another chapter) resumes at the saved page.
    bool loadSaveData(int episodeId);
    // Restore from the single-slot saves ("SAVE_STORY_ID" with "SAVE_PAGE_ID_LIST",
    // "AUTO_SAVE_STORY_ID" with "AUTO_SAVE_PAGE_ID_LIST"); the story point is left as it is.
    bool loadSave();
    bool loadAutoSave();
    // True when the single-slot save's story id is 1 or more.
    bool hasSave() const;
    bool hasAutoSave() const;
    // "LAST_PLAYED_EPISODE_ID", 1 when absent.
    int getLastPlayedEpisodeId() const;

    // Stops music and effects (1 s fade), keeps `endCallback` for the end of a non-ending story,
    // and makes the game scene the running scene. Open the story first.
    void startGame(std::function<void()> endCallback);
    // The same without making a scene (the game scene is already running).
    void startLoadGame(std::function<void()> endCallback);
    // The end of a story: the prologue-end popup (episode 1), the ending dialog named by the
    // story's variant name (chapter 12), or else the end callback (which stays stored).
    void endGame();
    // Leaves the story: stops music and effects and calls the end callback once (then forgets it).
    void exitGame();
    // Replaces the running scene with a new main menu opening `firstLayout` ("" for the menu
    // itself), made by the registered factory.
    void openMainMenu(const std::string& firstLayout);

    // --- Reading ---------------------------------------------------------------------------------

    // One frame: an advance asked for with `next` is carried out on the second frame after it.
    void update(float dt) override;
    // Asks for the next page; only while the page is on screen (load state 4).
    void next();
    // Walks to the next page at once (skip mode) and auto-saves.
    void skipNext();
    // Goes back to the previous page of the history (nothing with fewer than two entries). Going
    // back over an answer takes the answer's points off the story point, so an answer taken again
    // is not counted twice; back at a question its answers are offered again.
    void back();
    // Takes answer `n` of the open question, counted from 1; ignored when out of range.
    void choice(int n);
    // True when the story has no page after the current one.
    bool isEndStory() const;
    // True while the page data waits for the player (load state 3).
    bool isDataLoaded() const { return m_loadState == kLoadStateReady; }
    int getLoadState() const { return m_loadState; }
    // The player has put the page on screen: load state 4, and a background that is one of the
    // episode's stills is added once to the player's stills (saved locally).
    void endResourceLoad();

    // The current page, or nullptr when no story is open.
    SceneMasterData* getCurrentSceneMasterData() const;
    // A copy of the open question's answers.
    std::vector<QuestionData> getChoiceList() const { return m_questionList; }
    // The story being read; with none open, the chapter's variant for the episode's saved point.
    StoryMasterData* getStoryMasterData() const;
    // The page's text as shown: the language chosen (when a translation ships) with the player's
    // names put in. Empty for no page.
    std::string getText(const SceneMasterData* page) const;
    // The backlog: for each page of the history a speaker line " - name - " (when the speaker
    // exists) and the page text (when not empty).
    std::vector<std::string> getTextHistory() const;
    // The background of the last page of the history, or nullptr. Needs the GL context.
    engine::Texture2D* getCurrentBackgroundTexture() const;
    // The texture of a character image (nullptr for none or a path the cache cannot load).
    engine::Texture2D* getCharacterTexture(const CharacterImageData* image) const;

    int getEpisodeId() const { return m_episodeId; }
    void setEpisodeId(int episodeId) { m_episodeId = episodeId; }
    int getStoryId() const { return m_storyId; }
    int getChapterId() const { return m_chapterId; }
    int getPageId() const { return m_pageId; }
    // The pages shown in this reading, in order; the last one is the current page.
    const std::vector<int>& getPageIdList() const { return m_pageHistory; }
    int getStoryPoint() const { return m_storyPoint; }
    int getBGMId() const { return m_bgmId; }
    int getSEId() const { return m_seId; }

    // --- Opened content ----------------------------------------------------------------------

    // True when one of the episode's stills is among the player's stills.
    bool isStillOpen(int episodeId) const;
    // True when the chapter-12 variant with that name exists and the player has completed it.
    bool isEndOpen(int episodeId, const std::string& name) const;
    // The same for the highest (happy) and the lowest (good) variant of chapter 12.
    bool isHappyEndOpen(int episodeId) const;
    bool isGoodEndOpen(int episodeId) const;
    // True when the story exists and the player has opened it before (the server's page records
    // hold one of it), so that opening it again is never charged.
    bool isValidStory(const StoryMasterData* story) const;

    // --- Modes and settings ------------------------------------------------------------------------

    void startAuto();
    void startSkip();
    void startReverse();
    void endAuto();
    bool isAuto() const { return (m_modeFlag & kModeAuto) != 0; }
    bool isSkip() const { return (m_modeFlag & kModeSkip) != 0; }
    bool isReverse() const { return (m_modeFlag & kModeReverse) != 0; }
    void setReverse(bool on) { setModeFlag(kModeReverse, on); }
    bool isRestartDisplay() const { return (m_modeFlag & kModeRestartDisplay) != 0; }
    void setRestartDisplay(bool on) { setModeFlag(kModeRestartDisplay, on); }
    int getModeFlag() const { return m_modeFlag; }
    void setModeFlag(int mask, bool on);

    // Whether reaching a page writes the episode's save (on at creation).
    bool isAutoSaveEnabled() const { return m_autoSaveEnabled; }
    void setAutoSaveEnabled(bool enabled) { m_autoSaveEnabled = enabled; }
    // Writes the episode's save: "LAST_PLAYED_EPISODE_ID" and the position with the story point
    // and the page history. Nothing without a current page.
    void save();
    // Writes the position into the single-slot save that loadSave() and hasSave() read
    // ("SAVE_STORY_ID", "SAVE_PAGE_ID_LIST"): the reader's own save, which page auto-saves do not
    // touch. Nothing without a current page.
    void saveSingleSlot();
    // `save` while auto-save is enabled.
    void autoSave();

    // "AUTO_SPEED" (default 1.0; larger is faster): the getter reads the key again.
    float getAutoSpeed();
    void setAutoSpeed(float speed);
    // Seconds between automatic advances: 0.02 in skip mode, else (1 - speed) * 3 + 0.5 with the
    // cached speed.
    float getAutoInterval() const;
    // "TEXT_OPACITY" (default 1.0): the getter reads the key again.
    float getTextOpacity();
    void setTextOpacity(float opacity);
    // "TEXT_SIZE_SETTING" (default 0): the getter returns the cached value.
    int getTextSize() const { return m_textSize; }
    void setTextSize(int size);

    // True when the English master database ships with the application (false at creation).
    bool isTransAvailable() const { return m_transAvailable; }
    void setTransAvailable(bool available) { m_transAvailable = available; }
    // The translation language: 1 shows the primary text, 2 the translation (default 2).
    int getTransLang() const { return m_transLang; }
    // Sets the language and stores it under "TRANS_LANG_KEY". The open question's answers take
    // the new language too.
    void setTransLang(int language);
    // Switches between languages 1 and 2 without storing it (the answers of an open question
    // with it) and has the player show the current page again; other values are left alone.
    void nextTransLang();
    // The language of the story screen's messages that goes with the text shown: English
    // (MasterDataManager::kMessageLangEnglish) while a shipped translation is read, the primary
    // language otherwise. The reader's switch thus reaches the dialogs opened after it.
    int getMessageLangId() const;
    // The text of a message key in that language (the key itself without master data).
    std::string getMessage(const std::string& key) const;

    // `text` with every "[namae]" replaced by the player's first name, then every "[myouji]" by
    // the last name, then every "[name]" by the first name (empty names before the player's
    // status exists). The names are inserted as they stand.
    static std::string replaceNamePlaceholders(const std::string& text);

    // --- Sound -------------------------------------------------------------------------------------

    // Starts the sound's music looping with a 1 s fade; ignored for ids below 1 or the music
    // already playing, silent when the sound has no path.
    void playBGM(int id);
    void stopBGM();
    // Plays the sound once; ignored for ids below 1, silent without a path.
    void playSE(int id);
    // The menus' confirm ("se/ket.m4a") and cancel ("se/but.m4a") sounds, played once through
    // the sound manager; nothing happens before the sound manager exists.
    static void playConfirmSE();
    static void playCancelSE();

private:
    friend class SingletonLifecycle<GameManager>;

    GameManager();
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    const std::vector<SceneMasterData*>& _getPages() const;
    SceneMasterData* _getPage(int pageId) const;
    // The id of the page after `pageId` (the next higher id), 0 after the last page.
    int _getNextPageId(int pageId) const;
    // Questions opened minus branch ends closed over pages 1 to `pageId`.
    int _getDepth(int pageId) const;
    // The first branch end after `pageId` that closes the question whose answers lie at `depth`;
    // the last page when the question is never closed.
    int _findBranchEnd(int pageId, int depth) const;
    // The walk to the next page.
    void _loadNextData();
    // Makes `pageId` the current page (appended to the history when `append`), offering its
    // answers when it is a question.
    void _setCurrentPage(int pageId, bool append);
    void _makeQuestionList(int questionPageId);
    // The answers' labels again, in the language now chosen.
    void _relabelAnswers();
    // The page an answer leads to: its branch, or the question's branch end for an empty branch.
    int _getAnswerTarget(const QuestionData& answer) const;
    // Restores a position of the story from a page history (`savedPageId` 0 when unknown).
    bool _loadSave(int storyId, const std::vector<int>& pageHistory, int savedPageId);
    void _stopSounds();
    void _openPrologueEnd();
    void _openEndingDialog();
    void _openMainMenu(const std::string& firstLayout);

    static GameManager* s_pInstance;

    int m_episodeId;
    int m_storyId;
    int m_chapterId;
    int m_pageId;
    std::vector<int> m_pageHistory;
    int m_textSize;
    int m_bgmId;
    int m_seId;
    int m_modeFlag;
    int m_loadState;
    int m_transLang;
    int m_storyPoint;
    float m_autoSpeed;
    bool m_transAvailable;
    std::vector<QuestionData> m_questionList;
    float m_textOpacity;
    std::function<void()> m_endCallback;
    bool m_autoSaveEnabled;
    GameSceneFactory m_gameSceneFactory;
    MainMenuSceneFactory m_mainMenuSceneFactory;
};
