/*
 * Carries the reader through a branching story: it opens one by episode, chapter, name or save,
 * walks its pages, sums the points of the answers given and hands over to a menu or a callback at
 * the end. Pages are looked up through the current story id, so a story has to be loaded first.
 * Advancing is a small state machine: endResourceLoad() marks the page as shown, next() asks for
 * another, and update() moves on and saves. The page history feeds back(), the text log and the
 * saves; once a story is loaded, it ends with the current page.
 */
#include "story/GameManager.h"

#include "data/KRLocalDataManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserSaveData.h"
#include "data/UserSceneData.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "framework/KRSceneManager.h"
#include "framework/KRSoundManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "story/CharacterImageData.h"
#include "story/CharacterMasterData.h"
#include "story/EpisodeMasterData.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"

#include <algorithm>
#include <climits>
#include <memory>

GameManager* GameManager::s_pInstance = nullptr;

namespace {

const char* const kLogArea = "story";

const char* const kAutoSpeedKey = "AUTO_SPEED";
const char* const kTextOpacityKey = "TEXT_OPACITY";
// Auto speeds run from the slowest (0.0) to the one without a pause (2.0); a stored value beyond
// them would make the pause longer than any button offers, or negative.
const float kMinAutoSpeed = 0.0f;
const float kMaxAutoSpeed = 2.0f;
const char* const kTextSizeKey = "TEXT_SIZE_SETTING";
const char* const kTransLangKey = "TRANS_LANG_KEY";
const char* const kLastPlayedEpisodeKey = "LAST_PLAYED_EPISODE_ID";
const char* const kSaveStoryKey = "SAVE_STORY_ID";
const char* const kSavePagesKey = "SAVE_PAGE_ID_LIST";
const char* const kAutoSaveStoryKey = "AUTO_SAVE_STORY_ID";
const char* const kAutoSavePagesKey = "AUTO_SAVE_PAGE_ID_LIST";

const char* const kConfirmSound = "se/ket.m4a";
const char* const kCancelSound = "se/but.m4a";
// Music and effects start and stop with this fade, in seconds.
const float kSoundFade = 1.0f;

const int kEndingChapter = 12;
const int kPrologueEpisode = 1;

// Seconds between automatic advances in skip mode.
const float kSkipInterval = 0.02f;

// _getPages() returns a reference, so the case without a story needs an empty list that outlives
// the call.
const std::vector<SceneMasterData*> kNoPages;

void playEffect(const char* file) {
    if (kestro::KRSoundManager::s_pInstance != nullptr) {
        kestro::KRSoundManager::s_pInstance->sePlay(file, false);
    }
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again and cannot loop forever. The pattern must not be empty: an empty one matches at
// each position and the loop would not end.
void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

// Pages are numbered from 1 in load order, so the page usually sits at its id; content with gaps
// is still found by a search.
SceneMasterData* findPage(const std::vector<SceneMasterData*>& pages, int pageId) {
    // With the ids 1, 2 and 5, page 2 is found directly at index 1, while 5 is beyond the size of
    // 3 and falls through to the search.
    if (pageId >= 1 && static_cast<size_t>(pageId) <= pages.size() &&
        pages[pageId - 1]->getPageId() == pageId) {
        return pages[pageId - 1];
    }
    for (SceneMasterData* page : pages) {
        if (page->getPageId() == pageId) {
            return page;
        }
    }
    return nullptr;
}

// Takes the smallest id whatever the order of the list: 3, 1, 2 gives 1. An empty list gives 0,
// which also serves as the "nothing yet" mark, so page ids have to be 1 or higher.
int firstPageId(const std::vector<SceneMasterData*>& pages) {
    int first = 0;
    for (const SceneMasterData* page : pages) {
        if (first == 0 || page->getPageId() < first) {
            first = page->getPageId();
        }
    }
    return first;
}

// A null page is of no kind, so the result of a page lookup can be passed in unchecked.
bool isKind(const SceneMasterData* page, int kind) {
    return page != nullptr && page->getSceneTypeId() == kind;
}

// How a page changes the depth: a question opens one level, a branch end closes one.
int depthChange(const SceneMasterData* page) {
    if (isKind(page, SceneMasterData::kSceneTypeQuestion)) {
        return 1;
    }
    return isKind(page, SceneMasterData::kSceneTypeBranchEnd) ? -1 : 0;
}

bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The point kept in the user data, not the running m_storyPoint; it selects the story variant when
// a chapter is opened. Without user data it is 0.
int episodePoint(int episodeId) {
    const UserDataManager* users = UserDataManager::getInstance();
    return users ? users->getEpisodePoint(episodeId) : 0;
}

// A null story counts as not completed, which lets the ending checks pass a failed lookup straight
// in.
bool isCompleted(const StoryMasterData* story) {
    const UserDataManager* users = UserDataManager::getInstance();
    return story != nullptr && users != nullptr && users->isCompleted(story->getStoryId());
}

// Maps the name of an ending story to its dialog layout. Another name gives null, and
// _openEndingDialog() then opens nothing.
const char* endingLayout(const std::string& name) {
    if (name == "good") {
        return "episode/good_end.ccbi";
    }
    if (name == "twins") {
        return "episode/twins_end.ccbi";
    }
    if (name == "non_twins") {
        return "episode/non_twins_end.ccbi";
    }
    if (name == "happy") {
        return "episode/happy_end.ccbi";
    }
    return nullptr;
}

}  // namespace

bool GameManager::create() {
    return SingletonLifecycle<GameManager>::create(s_pInstance);
}

void GameManager::destroy() {
    SingletonLifecycle<GameManager>::destroy(s_pInstance);
}

GameManager::GameManager() {
    _clear();
}

GameManager::~GameManager() {
    _destroy();
}

// Reads the player's settings over the defaults set by _clear(); the fallback values here match
// those defaults and have to be changed together with them.
bool GameManager::_init() {
    const KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    m_textSize = settings->getIntegerForKey(kTextSizeKey, 0);
    m_transLang = settings->getIntegerForKey(kTransLangKey, 2);
    m_autoSpeed = settings->getFloatForKeyInRange(kAutoSpeedKey, 1.0f, kMinAutoSpeed, kMaxAutoSpeed);
    m_textOpacity = settings->getFloatForKeyInRange(kTextOpacityKey, 1.0f, 0.0f, 1.0f);
    // update() carries out the page change that next() only requests, so without this registration
    // a request would stay pending.
    if (kestro::KRSceneManager::s_pInstance) {
        kestro::KRSceneManager::s_pInstance->registerUpdateListener(this);
    }
    return true;
}

// Shared by the constructor and _destroy(). Ids of 0 mean that nothing is loaded. The scene
// factories are dropped too, so they have to be set on a new instance before startGame() or
// openMainMenu() can show a scene.
void GameManager::_clear() {
    m_episodeId = 0;
    m_storyId = 0;
    m_chapterId = 0;
    m_pageId = 0;
    m_pageHistory.clear();
    m_textSize = 0;
    m_bgmId = 0;
    m_seId = 0;
    m_modeFlag = 0;
    m_loadState = 0;
    m_transLang = 2;
    m_storyPoint = 0;
    m_autoSpeed = 1.0f;
    m_transAvailable = false;
    m_questionList.clear();
    m_textOpacity = 1.0f;
    m_endCallback = nullptr;
    m_autoSaveEnabled = true;
    m_gameSceneFactory = nullptr;
    m_mainMenuSceneFactory = nullptr;
}

// Undoes the registration made in _init(). The destructor does not do this, so this has to run
// before the object goes away, or the scene manager would keep a pointer to a dead listener.
void GameManager::_finalize() {
    if (kestro::KRSceneManager::s_pInstance) {
        kestro::KRSceneManager::s_pInstance->unRegisterUpdateListener(this);
    }
}

void GameManager::_destroy() {
    _clear();
}

// --- Pages -----------------------------------------------------------------------------------------

const std::vector<SceneMasterData*>& GameManager::_getPages() const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    // A story id of 0 means that none is loaded. The empty list then makes the page lookups return
    // null or 0 instead of failing.
    const StoryMasterData* story = master && m_storyId > 0 ? master->getStory(m_storyId) : nullptr;
    return story ? story->getSceneList() : kNoPages;
}

SceneMasterData* GameManager::_getPage(int pageId) const {
    return findPage(_getPages(), pageId);
}

// Returns the id that follows in reading order, or 0 at the end. The direct neighbour is tried
// first; across a gap the smallest higher id is taken. With the pages 1, 2 and 5, the page after 2
// is 5 and the one after 5 is 0.
int GameManager::_getNextPageId(int pageId) const {
    const std::vector<SceneMasterData*>& pages = _getPages();
    // The comparison with INT_MAX keeps pageId + 1 from overflowing.
    if (pageId < INT_MAX && findPage(pages, pageId + 1)) {
        return pageId + 1;
    }
    int next = 0;
    for (const SceneMasterData* page : pages) {
        if (page->getPageId() > pageId && (next == 0 || page->getPageId() < next)) {
            next = page->getPageId();
        }
    }
    return next;
}

// Counts the questions still open at a page, the page itself included. Take 1 text, 2 question, 3
// choice, 4 text, 5 choice, 6 text, 7 branch end: the depth is 0 at page 1, 1 from page 2 to 6,
// and 0 again at 7. It sums by id, so the order of the list does not matter.
int GameManager::_getDepth(int pageId) const {
    int depth = 0;
    for (const SceneMasterData* page : _getPages()) {
        if (page->getPageId() >= 1 && page->getPageId() <= pageId) {
            depth += depthChange(page);
        }
    }
    return depth;
}

// Walks forward from a page to the branch end that closes the question at the given depth, passing
// over nested questions. In the layout described at _getDepth(), page 4 with depth 1 leads to page
// 7. If the question is never closed, the last page reached is returned, or the starting page when
// nothing follows it.
int GameManager::_findBranchEnd(int pageId, int depth) const {
    int at = pageId;
    int atDepth = _getDepth(pageId);
    for (int next = _getNextPageId(at); next != 0; next = _getNextPageId(at)) {
        at = next;
        const SceneMasterData* page = _getPage(at);
        atDepth += depthChange(page);
        // atDepth already includes the step down of this branch end, hence the + 1. For depth 1, a
        // nested end that falls from 2 to 1 gives 2 and is passed over; the one that falls from 1
        // to 0 gives 1 and matches.
        if (isKind(page, SceneMasterData::kSceneTypeBranchEnd) && atDepth + 1 == depth) {
            return at;
        }
    }
    engine::logWarning(kLogArea,
                       "story %d: the question around page %d is never closed; reading goes on at page %d",
                       m_storyId, pageId, at);
    return at;
}

// Collects the answers of one question by scanning forward to its branch end. An empty result is
// allowed: _loadNextData() then reads past the question as it does a plain page.
void GameManager::_makeQuestionList(int questionPageId) {
    m_questionList.clear();
    const int questionDepth = _getDepth(questionPageId);
    int depth = questionDepth;
    for (int id = _getNextPageId(questionPageId); id != 0; id = _getNextPageId(id)) {
        const SceneMasterData* page = _getPage(id);
        depth += depthChange(page);
        // Choices of a nested question lie at a greater depth and are left out; they are collected
        // when that question becomes the current page.
        if (isKind(page, SceneMasterData::kSceneTypeChoice) && depth == questionDepth) {
            QuestionData answer;
            // The text is copied in the language of the moment, so a language change has to go
            // through _relabelAnswers().
            answer.text = getText(page);
            // This is only a candidate: it may be the next choice or a page that does not exist.
            // _getAnswerTarget() settles where the answer leads.
            answer.nextPageId = id < INT_MAX ? id + 1 : id;
            answer.choicePageId = id;
            answer.ruby = page->getRuby();
            answer.billingId = page->getBillingId();
            m_questionList.push_back(std::move(answer));
        } else if (isKind(page, SceneMasterData::kSceneTypeBranchEnd) && depth + 1 == questionDepth) {
            // This end closes the question itself, so choices further on belong to another one.
            break;
        }
    }
    if (m_questionList.empty()) {
        engine::logWarning(kLogArea,
                           "story %d: the question at page %d has no answers; it reads as a plain page",
                           m_storyId, questionPageId);
    }
}

// Every change of page comes through here, after m_storyId is set, because the page is looked up
// through it. Pass append as false when the history already ends with this page, as after back()
// or loading a save; otherwise it would be listed twice.
void GameManager::_setCurrentPage(int pageId, bool append) {
    m_pageId = pageId;
    if (append) {
        m_pageHistory.push_back(pageId);
    }
    // The answers are rebuilt on question pages and otherwise left as they are, so m_questionList
    // can still hold those of an earlier question. That is why choice() checks the kind of the
    // current page as well.
    if (isKind(_getPage(pageId), SceneMasterData::kSceneTypeQuestion)) {
        _makeQuestionList(pageId);
    }
}

// Normally the page after the choice. If that page is itself a choice, the branch is empty: with
// choices at 3 and 4 and the branch end at 7, the answer at 3 leads to 7.
int GameManager::_getAnswerTarget(const QuestionData& answer) const {
    const SceneMasterData* first = _getPage(answer.nextPageId);
    if (first != nullptr && !isKind(first, SceneMasterData::kSceneTypeChoice)) {
        return answer.nextPageId;
    }
    // An answer whose branch is empty goes straight on where every branch of its question meets.
    return _findBranchEnd(answer.choicePageId, _getDepth(answer.choicePageId));
}

// Moves one step forward, or stays put at the last page, at a question waiting for its answer or
// on a choice page. In the layout described at _getDepth(), reading page 4 finds the choice 5 next
// and jumps to the branch end 7, so the other answer's text is not read.
void GameManager::_loadNextData() {
    const int next = _getNextPageId(m_pageId);
    const SceneMasterData* current = _getPage(m_pageId);
    if (next == 0 || current == nullptr) {
        return;
    }
    // A question is left only through an answer; one without answers reads as a plain page.
    if (isKind(current, SceneMasterData::kSceneTypeChoice) ||
        (isKind(current, SceneMasterData::kSceneTypeQuestion) && !m_questionList.empty())) {
        return;
    }
    int target = next;
    if (isKind(_getPage(next), SceneMasterData::kSceneTypeChoice)) {
        // The next answer of the question begins: the branch being read is over, and reading goes
        // on at the branch end that closes this question.
        target = _findBranchEnd(m_pageId, _getDepth(m_pageId));
    }
    _setCurrentPage(target, true);
}

// --- Opening and leaving a story -------------------------------------------------------------------

bool GameManager::loadGame(int storyId) {
    MasterDataManager* master = MasterDataManager::getInstance();
    if (!master) {
        return false;
    }
    // The pages are fetched before they are checked, and the members change only after the checks,
    // so a failed load leaves the reading in progress as it was.
    master->loadSceneMasterData(storyId);
    const StoryMasterData* story = master->getStory(storyId);
    if (!story || story->getSceneList().empty()) {
        return false;
    }
    m_storyId = storyId;
    m_chapterId = story->getChapterId();
    m_episodeId = story->getEpisodeId();
    // The point belongs to the episode: a story of another episode must not inherit (and then
    // save into its own episode) the point collected elsewhere.
    m_storyPoint = episodePoint(m_episodeId);
    m_bgmId = 0;
    m_seId = 0;
    m_pageHistory.clear();
    // Needs m_storyId from above, since the page lookup and the answers of a question on the first
    // page depend on it.
    _setCurrentPage(firstPageId(story->getSceneList()), true);
    m_loadState = kLoadStateReady;
    // Comes last, so that the record holds the new story's episode, chapter, page and point
    // together.
    autoSave();
    return true;
}

// A chapter can have several variants; the saved point of the episode decides which one is opened.
bool GameManager::loadGame(int episodeId, int chapterId) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const StoryMasterData* story =
        master ? master->getStoryData(episodeId, chapterId, episodePoint(episodeId)) : nullptr;
    return story && loadGame(story->getStoryId());
}

bool GameManager::loadGameByName(int episodeId, int chapterId, const std::string& name) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const StoryMasterData* story = master ? master->getStoryDataByName(episodeId, chapterId, name) : nullptr;
    return story && loadGame(story->getStoryId());
}

bool GameManager::loadHappyEnd(int episodeId, int chapterId) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const StoryMasterData* story = master ? master->getStoryDataUpper(episodeId, chapterId) : nullptr;
    return story && loadGame(story->getStoryId());
}

bool GameManager::loadGoodEnd(int episodeId, int chapterId) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const StoryMasterData* story = master ? master->getStoryDataLower(episodeId, chapterId) : nullptr;
    return story && loadGame(story->getStoryId());
}

// Resumes an episode from its save record. The variant is chosen by the point stored in the
// record, not by the episode's point in the user data, so the reader returns to the story that was
// saved.
bool GameManager::loadSaveData(int episodeId) {
    const SaveManager* saves = SaveManager::getInstance();
    const MasterDataManager* master = MasterDataManager::getInstance();
    // The record is owned here and is released on each way out.
    std::unique_ptr<UserSaveData> record(saves ? saves->getUserSaveData(episodeId) : nullptr);
    if (!record || !master) {
        return false;
    }
    const StoryMasterData* story =
        master->getStoryData(episodeId, record->getChapterId(), record->getPoint());
    if (!story || !_loadSave(story->getStoryId(), record->getPageList(), record->getPageId())) {
        return false;
    }
    // _loadSave() does not touch the point, so it is restored here, and only once the load has
    // succeeded.
    m_storyPoint = record->getPoint();
    return true;
}

// Common path for the save record and the local slots. It puts together a usable history first and
// changes the members afterwards, so a false result leaves the current reading alone. Unlike
// loadGame(), it does not save.
bool GameManager::_loadSave(int storyId, const std::vector<int>& pageHistory, int savedPageId) {
    MasterDataManager* master = MasterDataManager::getInstance();
    if (!master) {
        return false;
    }
    master->loadSceneMasterData(storyId);
    const StoryMasterData* story = master->getStory(storyId);
    if (!story || story->getSceneList().empty()) {
        return false;
    }
    const std::vector<SceneMasterData*>& pages = story->getSceneList();
    const int first = firstPageId(pages);
    auto exists = [&pages](int pageId) { return findPage(pages, pageId) != nullptr; };

    std::vector<int> history = pageHistory;
    int missing = 0;
    // A saved page of 0 means that the list alone gives the position. With the list 1, 2, 4 and
    // saved page 4 the list is kept; with saved page 9 it shrinks to 9 alone, and back() has
    // nothing to return to.
    if (savedPageId > 0 && (history.empty() || history.back() != savedPageId)) {
        // The server moved the save (another chapter, or the chapter read again) and the page
        // list is not of this position: resume at the saved page itself.
        history = {savedPageId};
    }
    // The whole list is checked, not just its last page, because back() can land on each of the
    // entries.
    for (int pageId : history) {
        if (!exists(pageId)) {
            missing = pageId;
            break;
        }
    }
    if (missing != 0) {
        engine::logWarning(kLogArea,
                           "story %d: the saved page %d is no longer in the story; the chapter starts again "
                           "at its first page",
                           storyId, missing);
        history = {first};
    } else if (history.empty()) {
        history = {first};
    }

    m_storyId = storyId;
    m_episodeId = story->getEpisodeId();
    m_chapterId = story->getChapterId();
    m_pageHistory = history;
    m_bgmId = 0;
    m_seId = 0;
    // The restored history already ends with this page, so it is not appended again.
    _setCurrentPage(history.back(), false);
    m_loadState = kLoadStateReady;
    return true;
}

// The slot keeps no separate page id, so 0 is passed and the last entry of the page list becomes
// the position.
bool GameManager::loadSave() {
    const KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    const int storyId = settings->getIntegerForKey(kSaveStoryKey, 0);
    return storyId >= 1 && _loadSave(storyId, settings->getIntegerListForKey(kSavePagesKey), 0);
}

bool GameManager::loadAutoSave() {
    const KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    const int storyId = settings->getIntegerForKey(kAutoSaveStoryKey, 0);
    return storyId >= 1 && _loadSave(storyId, settings->getIntegerListForKey(kAutoSavePagesKey), 0);
}

// Story ids start at 1, so the default of 0 stands for an empty slot. This does not check that the
// story can still be loaded; loadSave() finds that out.
bool GameManager::hasSave() const {
    return KRLocalDataManager::getInstance()->getIntegerForKey(kSaveStoryKey, 0) >= 1;
}

bool GameManager::hasAutoSave() const {
    return KRLocalDataManager::getInstance()->getIntegerForKey(kAutoSaveStoryKey, 0) >= 1;
}

int GameManager::getLastPlayedEpisodeId() const {
    return KRLocalDataManager::getInstance()->getIntegerForKey(kLastPlayedEpisodeKey, 1);
}

// Shows a story that has already been loaded. The callback is stored before the scene is made, so
// it is in place when the new scene starts, and it stays stored if no scene can be made.
void GameManager::startGame(std::function<void()> endCallback) {
    startLoadGame(std::move(endCallback));
    kestro::KRScene* scene = m_gameSceneFactory ? m_gameSceneFactory() : nullptr;
    if (!scene || !SceneManager::s_pInstance) {
        engine::logError(kLogArea, "no game scene can be made; the story is not shown");
        return;
    }
    SceneManager::s_pInstance->replaceScene(scene);
}

// Prepares the end callback and silences the old sounds without changing the scene.
void GameManager::startLoadGame(std::function<void()> endCallback) {
    _stopSounds();
    m_endCallback = std::move(endCallback);
}

// The order of the cases matters: the prologue episode ends with its popup whatever the chapter,
// then chapter 12 opens an ending dialog, and other chapters go to the callback. The first two
// lead to a main menu and do not run the callback.
void GameManager::endGame() {
    _stopSounds();
    if (m_episodeId == kPrologueEpisode) {
        _openPrologueEnd();
    } else if (m_episodeId > 0 && m_chapterId == kEndingChapter) {
        _openEndingDialog();
    } else if (m_endCallback) {
        // A copy: the callback may start another story, which replaces the stored one.
        std::function<void()> callback = m_endCallback;
        callback();
    }
}

// The callback is taken out and the member cleared before the call. A callback that starts another
// story can thus store its own without having it wiped afterwards, and a second exit does nothing.
// The explicit null is needed because a moved-from std::function has no specified content.
void GameManager::exitGame() {
    _stopSounds();
    std::function<void()> callback = std::move(m_endCallback);
    m_endCallback = nullptr;
    if (callback) {
        callback();
    }
}

void GameManager::_stopSounds() {
    // Forgetting the id lets playBGM() start the same track again; otherwise it would take it for
    // the one already playing.
    m_bgmId = 0;
    if (kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance) {
        sound->bgmStop(kSoundFade);
        sound->seStop(kSoundFade, nullptr);
    }
}

void GameManager::_openPrologueEnd() {
    SceneManager* scenes = SceneManager::s_pInstance;
    if (!scenes) {
        return;
    }
    const std::string message = getMessage("MS_PROLOGUE_END");
    scenes->openOneButtonPopup(
        "", message.c_str(),
        [] {
            // The manager is looked up when the button is pressed instead of being captured, since
            // it may have been destroyed while the popup was open.
            if (GameManager* game = GameManager::getInstance()) {
                game->_openMainMenu("charactersentaku.ccbi");
            }
        },
        [] {});
}

// Picks the dialog by the name of the story being read, so it relies on m_storyId still being that
// of the finished chapter.
void GameManager::_openEndingDialog() {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const StoryMasterData* story = master ? master->getStory(m_storyId) : nullptr;
    const char* layout = story ? endingLayout(story->getName()) : nullptr;
    if (!layout || !kestro::KRUIManager::s_pInstance) {
        return;
    }
    // A layout that is not there yet opens nothing (the resource manager says so).
    kestro::KRUIManager::s_pInstance->beginDialog(layout, [] {
        if (GameManager* game = GameManager::getInstance()) {
            game->_openMainMenu("last_episode.ccbi");
        }
    });
}

void GameManager::openMainMenu(const std::string& firstLayout) {
    _openMainMenu(firstLayout);
}

// The layout name is handed to the factory, which decides what the menu scene shows first. Without
// a factory, or if it gives no scene, the current scene stays.
void GameManager::_openMainMenu(const std::string& firstLayout) {
    kestro::KRScene* scene = m_mainMenuSceneFactory ? m_mainMenuSceneFactory(firstLayout) : nullptr;
    if (!scene || !SceneManager::s_pInstance) {
        engine::logError(kLogArea, "no main menu scene can be made; %s is not shown", firstLayout.c_str());
        return;
    }
    SceneManager::s_pInstance->replaceScene(scene);
}

// --- Reading ---------------------------------------------------------------------------------------

void GameManager::update(float) {
    // A request takes two updates: the first only marks the state, the second changes the page.
    // Setting Ready then makes the new page wait for endResourceLoad() before next() is accepted
    // again.
    if (m_loadState == kLoadStateRequested) {
        m_loadState = kLoadStateAdvancing;
    } else if (m_loadState == kLoadStateAdvancing) {
        _loadNextData();
        m_loadState = kLoadStateReady;
        autoSave();
    }
}

// Accepted only while a page is fully shown, so taps during loading are ignored and several taps
// in one frame count as one.
void GameManager::next() {
    if (m_loadState == kLoadStateShown) {
        m_loadState = kLoadStateRequested;
    }
}

// Advances at once, without waiting for the page to be shown or for update(). At an unanswered
// question the page stays the same, but the state still returns to Ready.
void GameManager::skipNext() {
    _loadNextData();
    m_loadState = kLoadStateReady;
    autoSave();
}

// Steps back one entry in the history and takes back the point of an answer if the step returns to
// its question. The first page cannot be left this way, so the history never becomes empty here.
void GameManager::back() {
    if (m_pageHistory.size() < 2) {
        return;
    }
    const int dropped = m_pageHistory.back();
    m_pageHistory.pop_back();
    // This has to come before the search below: on a question page it rebuilds m_questionList,
    // which may hold the answers of a later question.
    _setCurrentPage(m_pageHistory.back(), false);
    if (isKind(_getPage(m_pageId), SceneMasterData::kSceneTypeQuestion)) {
        for (const QuestionData& answer : m_questionList) {
            // The history does not say which answer was given, so it is recognised by the page it
            // led to. If the point was 5 and an answer worth 2 made it 7, going back gives 5
            // again.
            if (_getAnswerTarget(answer) == dropped) {
                const SceneMasterData* choicePage = _getPage(answer.choicePageId);
                m_storyPoint -= choicePage ? choicePage->getPoint() : 0;
                break;
            }
        }
    }
    m_loadState = kLoadStateReady;
}

// Answers are numbered from 1, so n = 1 reads index 0. The point is added here and taken off again
// by back(). The choice page itself does not enter the history, only the page the answer leads to.
void GameManager::choice(int n) {
    // Only at the question the answers belong to: an answer reported twice counts once.
    if (n < 1 || static_cast<size_t>(n) > m_questionList.size() ||
        !isKind(_getPage(m_pageId), SceneMasterData::kSceneTypeQuestion)) {
        return;
    }
    const QuestionData answer = m_questionList[n - 1];
    const SceneMasterData* choicePage = _getPage(answer.choicePageId);
    m_storyPoint += choicePage ? choicePage->getPoint() : 0;
    _setCurrentPage(_getAnswerTarget(answer), true);
    m_loadState = kLoadStateReady;
}

// Also true when no story is loaded, because then no page follows either.
bool GameManager::isEndStory() const {
    return _getNextPageId(m_pageId) == 0;
}

// Called when the page's resources are ready. A call in another state is ignored, so a late or
// repeated one cannot cancel a request that next() has already made.
void GameManager::endResourceLoad() {
    if (m_loadState != kLoadStateReady) {
        return;
    }
    m_loadState = kLoadStateShown;
    // Stills are unlocked by showing them as a page's background.
    const SceneMasterData* page = getCurrentSceneMasterData();
    const MasterDataManager* master = MasterDataManager::getInstance();
    UserDataManager* users = UserDataManager::getInstance();
    const EpisodeMasterData* episode = master ? master->getEpisodeData(m_episodeId) : nullptr;
    UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    if (!page || !episode || !status || page->getBackgroundId() < 1) {
        return;
    }
    const int still = page->getBackgroundId();
    // A background counts as a still only if the episode lists it. The second check avoids adding
    // it twice and writing the user data each time the page is shown again.
    if (contains(episode->getStillList(), still) && !status->hasStill(still)) {
        status->addStillList(still);
        users->saveUserStatusLocal();
    }
}

SceneMasterData* GameManager::getCurrentSceneMasterData() const {
    return _getPage(m_pageId);
}

StoryMasterData* GameManager::getStoryMasterData() const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    if (!master) {
        return nullptr;
    }
    // The story being read: the variant for the saved point may be another one once the answers
    // of this reading have moved the point.
    if (StoryMasterData* story = m_storyId > 0 ? master->getStory(m_storyId) : nullptr) {
        return story;
    }
    return master->getStoryData(m_episodeId, m_chapterId, episodePoint(m_episodeId));
}

// Without a translation the primary text is used whatever the language setting. With one, 1 gives
// the primary text, 2 the English one, and another value an empty string. Names are filled in
// last, so they work in both languages.
std::string GameManager::getText(const SceneMasterData* page) const {
    if (!page) {
        return std::string();
    }
    std::string text = page->getContext();
    if (m_transAvailable) {
        text = m_transLang == 1 ? page->getContext() : m_transLang == 2 ? page->getEn() : std::string();
    }
    return replaceNamePlaceholders(text);
}

// Builds the log from the history, so pages undone by back() are gone from it. A page that is not
// found is skipped; one with empty text still adds its speaker line.
std::vector<std::string> GameManager::getTextHistory() const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    std::vector<std::string> lines;
    for (int pageId : m_pageHistory) {
        const SceneMasterData* page = _getPage(pageId);
        if (!page) {
            continue;
        }
        const CharacterMasterData* speaker = master && page->getSpeakerId() >= 1
                                                 ? master->getCharacterMasterData(page->getSpeakerId())
                                                 : nullptr;
        if (speaker) {
            lines.push_back(" - " + speaker->getDisplayName() + " - ");
        }
        std::string text = getText(page);
        if (!text.empty()) {
            lines.push_back(std::move(text));
        }
    }
    return lines;
}

engine::Texture2D* GameManager::getCurrentBackgroundTexture() const {
    const SceneMasterData* page = m_pageHistory.empty() ? nullptr : _getPage(m_pageHistory.back());
    return page ? page->getBackgroundTexture() : nullptr;
}

engine::Texture2D* GameManager::getCharacterTexture(const CharacterImageData* image) const {
    if (!image || image->getImagePath().empty()) {
        return nullptr;
    }
    return engine::TextureCache::getInstance()->addImage(image->getImagePath());
}

// --- Opened content --------------------------------------------------------------------------------

bool GameManager::isStillOpen(int episodeId) const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const UserDataManager* users = UserDataManager::getInstance();
    const EpisodeMasterData* episode = master ? master->getEpisodeData(episodeId) : nullptr;
    const UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    if (!episode || !status) {
        return false;
    }
    // One unlocked still is enough to count the episode as open.
    for (int still : episode->getStillList()) {
        if (status->hasStill(still)) {
            return true;
        }
    }
    return false;
}

// An ending is open once its story in the ending chapter has been completed, not merely reached.
bool GameManager::isEndOpen(int episodeId, const std::string& name) const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master && isCompleted(master->getStoryDataByName(episodeId, kEndingChapter, name));
}

bool GameManager::isHappyEndOpen(int episodeId) const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master && isCompleted(master->getStoryDataUpper(episodeId, kEndingChapter));
}

bool GameManager::isGoodEndOpen(int episodeId) const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master && isCompleted(master->getStoryDataLower(episodeId, kEndingChapter));
}

// Valid means that the story is known to the master data and that the player has a scene record
// for it; a record alone is not enough.
bool GameManager::isValidStory(const StoryMasterData* story) const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const UserDataManager* users = UserDataManager::getInstance();
    if (!story || !master || !users || !master->getStory(story->getStoryId())) {
        return false;
    }
    for (const UserSceneData* record : users->getUserSceneList()) {
        if (record->getStoryId() == story->getStoryId()) {
            return true;
        }
    }
    return false;
}

// --- Modes and settings ----------------------------------------------------------------------------

void GameManager::startAuto() {
    // Auto and skip share the auto bit, so the skip bit has to be cleared when changing from skip
    // to plain auto. The reverse bit is left as it is.
    m_modeFlag = (m_modeFlag | kModeAuto) & ~kModeSkip;
}

void GameManager::startSkip() {
    m_modeFlag |= kModeAuto | kModeSkip;
}

// Sets the auto bit as well and drops skip, so reversing does not run in skip mode.
void GameManager::startReverse() {
    m_modeFlag = (m_modeFlag | kModeAuto | kModeReverse) & ~kModeSkip;
}

void GameManager::endAuto() {
    m_modeFlag &= ~(kModeAuto | kModeSkip | kModeReverse);
}

// Changes all bits of the mask together and leaves the others alone. Unlike the start methods it
// does not clear modes that exclude each other.
void GameManager::setModeFlag(int mask, bool on) {
    m_modeFlag = on ? (m_modeFlag | mask) : (m_modeFlag & ~mask);
}

void GameManager::save() {
    SaveManager* saves = SaveManager::getInstance();
    // Without a page there is no position: nothing is written over the episode's save.
    if (!saves || !getCurrentSceneMasterData()) {
        return;
    }
    KRLocalDataManager::getInstance()->setIntegerForKey(kLastPlayedEpisodeKey, m_episodeId);
    UserSaveData record;
    record.setEpisodeId(m_episodeId);
    record.setChapterId(m_chapterId);
    record.setPageId(m_pageId);
    record.setPoint(m_storyPoint);
    // m_pageId and the end of this list agree, which is what lets _loadSave() keep the whole list
    // when the record is read back.
    record.setPageList(m_pageHistory);
    saves->saveUserSaveData(&record);
}

void GameManager::saveSingleSlot() {
    if (!getCurrentSceneMasterData()) {
        return;
    }
    KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    // The pages first: a story id without its pages would resume at a page of nothing.
    settings->setIntegerListKey(kSavePagesKey, m_pageHistory);
    settings->setIntegerForKey(kSaveStoryKey, m_storyId);
}

void GameManager::autoSave() {
    if (m_autoSaveEnabled) {
        save();
    }
}

// Reads the setting anew and refreshes the member that getAutoInterval() works with.
float GameManager::getAutoSpeed() {
    m_autoSpeed = KRLocalDataManager::getInstance()->getFloatForKeyInRange(kAutoSpeedKey, 1.0f, kMinAutoSpeed,
                                                                           kMaxAutoSpeed);
    return m_autoSpeed;
}

// The value is stored as given; the limits are passed along only when the key is read.
void GameManager::setAutoSpeed(float speed) {
    m_autoSpeed = speed;
    KRLocalDataManager::getInstance()->setFloatForKey(kAutoSpeedKey, speed);
}

// The pause in seconds between automatic advances. Speed 0.0 gives 3.5 and speed 1.0 gives 0.5;
// skip mode ignores the speed.
float GameManager::getAutoInterval() const {
    return isSkip() ? kSkipInterval : (1.0f - m_autoSpeed) * 3.0f + 0.5f;
}

float GameManager::getTextOpacity() {
    m_textOpacity =
        KRLocalDataManager::getInstance()->getFloatForKeyInRange(kTextOpacityKey, 1.0f, 0.0f, 1.0f);
    return m_textOpacity;
}

void GameManager::setTextOpacity(float opacity) {
    m_textOpacity = opacity;
    KRLocalDataManager::getInstance()->setFloatForKey(kTextOpacityKey, opacity);
}

void GameManager::setTextSize(int size) {
    m_textSize = size;
    KRLocalDataManager::getInstance()->setIntegerForKey(kTextSizeKey, size);
}

// Stores the language for later runs. The answers have to be relabelled because they hold copies
// of their texts.
void GameManager::setTransLang(int language) {
    m_transLang = language;
    KRLocalDataManager::getInstance()->setIntegerForKey(kTransLangKey, language);
    _relabelAnswers();
}

int GameManager::getMessageLangId() const {
    // The story numbers its languages 1 (primary) and 2 (translation); the messages the other
    // way round.
    return m_transAvailable && m_transLang == 2 ? MasterDataManager::kMessageLangEnglish
                                                : MasterDataManager::kMessageLangPrimary;
}

std::string GameManager::getMessage(const std::string& key) const {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master ? master->i18n(key, getMessageLangId()) : key;
}

// Switches between 1 and 2 for the current run only; unlike setTransLang() it does not write the
// setting. Another value is left alone.
void GameManager::nextTransLang() {
    if (m_transLang != 1 && m_transLang != 2) {
        return;
    }
    m_transLang = m_transLang == 1 ? 2 : 1;
    _relabelAnswers();
    setRestartDisplay(true);
    // The page counts as not yet shown, so next() waits for another endResourceLoad() after the
    // text has changed.
    m_loadState = kLoadStateReady;
}

// Replaces only the texts. The list keeps its order and targets, so an answer number still means
// the same answer after the switch.
void GameManager::_relabelAnswers() {
    for (QuestionData& answer : m_questionList) {
        answer.text = getText(_getPage(answer.choicePageId));
    }
}

// Both [namae] and [name] stand for the first name, [myouji] for the last name. Without a user
// status the names are empty and the placeholders simply vanish from the text.
std::string GameManager::replaceNamePlaceholders(const std::string& text) {
    const UserDataManager* users = UserDataManager::getInstance();
    const UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    const std::string firstName = status ? status->getFirstName() : std::string();
    const std::string lastName = status ? status->getLastName() : std::string();
    std::string result = text;
    replaceAll(result, "[namae]", firstName);
    replaceAll(result, "[myouji]", lastName);
    replaceAll(result, "[name]", firstName);
    return result;
}

// --- Sound -----------------------------------------------------------------------------------------

void GameManager::playBGM(int id) {
    // Pages that ask for the track already set let it play on instead of restarting it.
    if (id <= 0 || id == m_bgmId) {
        return;
    }
    // Remembered even if no file is found, so the same id is not looked up again until the music
    // is stopped or changed.
    m_bgmId = id;
    const MasterDataManager* master = MasterDataManager::getInstance();
    const std::string path = master ? master->getSoundPath(id) : std::string();
    if (!path.empty() && kestro::KRSoundManager::s_pInstance) {
        kestro::KRSoundManager::s_pInstance->bgmPlay(path.c_str(), true, kSoundFade, 1.0f);
    }
}

void GameManager::stopBGM() {
    m_bgmId = 0;
    if (kestro::KRSoundManager::s_pInstance) {
        kestro::KRSoundManager::s_pInstance->bgmStop(kSoundFade);
    }
}

// There is no check against the last id as in playBGM(), so the same effect can be played again
// right away.
void GameManager::playSE(int id) {
    if (id <= 0) {
        return;
    }
    m_seId = id;
    const MasterDataManager* master = MasterDataManager::getInstance();
    const std::string path = master ? master->getSoundPath(id) : std::string();
    if (!path.empty()) {
        playEffect(path.c_str());
    }
}

void GameManager::playConfirmSE() {
    playEffect(kConfirmSound);
}

void GameManager::playCancelSE() {
    playEffect(kCancelSound);
}
