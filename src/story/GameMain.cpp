/*
 * Plays a story page by page: per-frame states bring a page's picture, characters, sound and text
 * on screen, then wait for the reader. A tap or the auto timer leads through _next or _back to
 * GameManager, which changes the page, and update then walks from kStateNewPage to kStateWaitData
 * until the data is there. _loadSceneData picks the state that follows from the page's type and
 * effect. The states meet again in kStateIdle, where steps are accepted. A ticket page interrupts
 * this loop with a dialog, and the last page leaves it for a chain of server requests and dialogs
 * started by endGame.
 */
#include "story/GameMain.h"

#include <cstring>
#include <utility>
#include <vector>

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserSceneData.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/layout/AnimationManager.h"
#include "engine/render/Texture2D.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSoundManager.h"
#include "framework/KRTransition.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "platform/KRWebUtil.h"
#include "story/Character.h"
#include "story/CharacterMasterData.h"
#include "story/EpisodeTitle.h"
#include "story/GameManager.h"
#include "story/GameText.h"
#include "story/GameUI.h"
#include "story/QuestionUI.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"

namespace {

constexpr const char* kLogArea = "story player";
constexpr const char* kCharacterLayout = "game/character.ccbi";
constexpr const char* kGetRubyLayout = "get_ruby.ccbi";
constexpr const char* kLoadingLayout = "loading.ccbi";
constexpr const char* kStoryEndLayout = "game/story_end.ccbi";
constexpr const char* kPrologueTitleLayout = "episode/prologue.ccbi";
constexpr const char* kEpisodeTitleLayout = "episode/episode_title.ccbi";
constexpr const char* kTicketMenuLayout = "game/ticket_menu.ccbi";
// The asset a page is paid with.
constexpr int kAssetStoryTicket = 1;

// The full-screen tap area's button id.
constexpr int kTapAreaId = -1;
// Effects of a page: a quake, or a rule (mask) wipe into the page's background.
constexpr int kEffectQuake = 1;
constexpr int kEffectRule = 2;
// Character animations run for one second whatever the page says.
constexpr float kCharacterAnimationSeconds = 1.0f;
constexpr float kSoundEffectFadeSeconds = 1.0f;
// The shader id that keeps the background's current colour treatment.
constexpr int kKeepTreatment = 0;

// Looks the manager up on each call instead of keeping a pointer, because it can be gone while
// this node lives on. update and _advance test the result for null; the steps they call rely on
// that test.
GameManager* game() {
    return GameManager::getInstance();
}

// The end-of-story sequence goes on from server answers and dialog closings; when the game is
// being shut down around it (its managers gone, the dialogs removed), it stops.
bool managersRunning() {
    return GameManager::getInstance() != nullptr && ApiManager::getInstance() != nullptr &&
           MasterDataManager::getInstance() != nullptr && kestro::KRUIManager::s_pInstance != nullptr &&
           SceneManager::s_pInstance != nullptr;
}

// The story-complete answer's rubies granted: the member "ruby" of item "030006", 0 when absent.
int grantedRubies(const Json* list) {
    const Json* item = list != nullptr ? list->getMember("030006") : nullptr;
    return MasterDataBase::json_get_int(item, "ruby", 0);
}

// The episode-complete answer's review page: the member "url" of item "030010", "" when absent.
std::string reviewUrl(const Json* list) {
    const Json* item = list != nullptr ? list->getMember("030010") : nullptr;
    return item != nullptr ? item->getString("url") : "";
}

// A wipe runs between pictures that share their width or their height; between pictures that
// differ in both (or with no picture yet) the background changes at once.
bool canWipe(const engine::Texture2D* from, const engine::Texture2D* to) {
    // A 960x640 picture can wipe into a 1280x640 one because the heights match; into a 1280x720
    // one it cannot, since both sides differ.
    return from != nullptr && to != nullptr &&
           (from->getPixelsWide() == to->getPixelsWide() || from->getPixelsHigh() == to->getPixelsHigh());
}

}  // namespace

GameMain* GameMain::create() {
    return kestro::createLayoutNode<GameMain>();
}

GameMain::GameMain() {
    _clear();
}

GameMain::~GameMain() {
    _destroy();
}

// The header gives these fields no initial values, so the constructor has to come through here
// before anything reads m_state, m_autoTimer or m_endStep.
void GameMain::_clear() {
    m_isOutSideTouchClose = true;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
    m_state = kStateIdle;
    m_text.clear();
    m_autoTimer = 0.0f;
    m_endStep = EndStep::None;
}

void GameMain::_destroy() {
    m_background = nullptr;
    // The row outlives this node when something else holds it (the settings dialog's end
    // function does): neither its keys nor that dialog's closing may reach us then.
    if (auto* overlay = dynamic_cast<GameUI*>(m_gameUI.get())) {
        overlay->setAdvanceFunc(nullptr);
        overlay->setSettingClosedFunc(nullptr);
    }
    m_gameUI = nullptr;
    m_gameText = nullptr;
    m_questionUI = nullptr;
    m_characterNode = nullptr;
    m_episodeId = nullptr;
}

// Button listeners are set before the target is tested, so a button reports its taps here whatever
// target it was declared for. For the named members, false means the name is unknown or the node
// is of another type; the member is then left null, and the page setup waits without it.
bool GameMain::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "background") == 0) {
        m_background.reset(dynamic_cast<kestro::KRTransition*>(node));
        return m_background != nullptr;
    }
    if (std::strcmp(name, "game_ui") == 0) {
        m_gameUI.reset(node);
        if (auto* overlay = dynamic_cast<GameUI*>(node)) {
            // Both functions capture a plain pointer on purpose. This screen holds the overlay, so
            // a counted reference here would make the two keep each other alive. The price is that
            // _destroy must clear both functions before the overlay is released.
            overlay->setAdvanceFunc([this] { _advance(); });
            overlay->setSettingClosedFunc([this] { updateTextOpacityByGameManager(); });
        }
        return true;
    }
    if (std::strcmp(name, "game_text") == 0) {
        m_gameText.reset(dynamic_cast<GameText*>(node));
        return m_gameText != nullptr;
    }
    if (std::strcmp(name, "question_ui") == 0) {
        m_questionUI.reset(dynamic_cast<QuestionUI*>(node));
        return m_questionUI != nullptr;
    }
    if (std::strcmp(name, "character_node") == 0) {
        m_characterNode.reset(node);
        return true;
    }
    if (std::strcmp(name, "episode_id") == 0) {
        m_episodeId.reset(node);
        return true;
    }
    return false;
}

// --- Start and settings ----------------------------------------------------------------------------

void GameMain::onStart() {
    // Listens to the layout's timelines until the first sequence completes;
    // completedAnimationSequenceNamed then detaches this node again, whatever the sequence was
    // called.
    if (auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject())) {
        timelines->setDelegate(this);
    }
    updateTextOpacityByGameManager();
    _resetDisplay();
    // Starts at kStateDelay and not at kStateNewPage because _resetDisplay has just run. The first
    // update moves on to kStateWaitData, and the second is the earliest that can set the page up.
    m_state = kStateDelay;
    GameManager* story = game();
    if (story != nullptr && story->getCurrentSceneMasterData() != nullptr) {
        if (m_background) {
            m_background->setBackgroundTexture(story->getCurrentBackgroundTexture(),
                                               story->getCurrentSceneMasterData()->getBackgroundShaderId());
        }
        _openTitleScreen();
    }
}

void GameMain::completedAnimationSequenceNamed(const std::string&) {
    if (auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject())) {
        timelines->setDelegate(nullptr);
    }
}

void GameMain::updateTextOpacity(float opacity) {
    if (m_gameText) {
        m_gameText->updateTextOpacity(opacity);
    }
}

void GameMain::updateTextOpacityByGameManager() {
    if (GameManager* story = game()) {
        updateTextOpacity(story->getTextOpacity());
    }
}

void GameMain::loadSceneData() {
    _loadSceneData();
}

// --- Display -----------------------------------------------------------------------------------------

void GameMain::_resetDisplay() {
    if (m_gameText) {
        m_gameText->initText();
        m_gameText->setSpeakerVisible(false);
    }
    if (m_questionUI) {
        m_questionUI->setVisible(false);
    }
}

void GameMain::_showText(bool show) {
    if (m_gameText) {
        m_gameText->setVisible(show);
    }
}

void GameMain::_showSpeaker(const SceneMasterData* page) {
    if (m_gameText) {
        m_gameText->setSpeakerVisible(page != nullptr && page->getSpeakerId() >= 1);
    }
}

void GameMain::_removeCharacters() {
    if (m_characterNode) {
        m_characterNode->removeAllChildren();
    }
}

void GameMain::_loadCharacterData() {
    // The old sprites go first, even when the page turns out to be missing, so characters of two
    // pages do not mix. GameManager must exist here: both callers, _loadSceneData and update, have
    // tested it.
    _removeCharacters();
    const SceneMasterData* page = game()->getCurrentSceneMasterData();
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    if (page == nullptr || !m_characterNode || resources == nullptr) {
        return;
    }
    for (const SceneMasterData::CharacterStatus& status : page->getCharacterData()) {
        auto* character = dynamic_cast<Character*>(
            resources->createNodeFromResource(kCharacterLayout, kestro::KRResourceManager::kLayoutDirectory));
        // A sprite that cannot be created, or whose layout gives another type, is left out and the
        // remaining characters still appear.
        if (character == nullptr) {
            continue;
        }
        m_characterNode->addChild(character);
        character->setCharacterData(status);
        character->runAnimation(status.animationId, kCharacterAnimationSeconds);
    }
}

// The first running sprite decides. With no container or no characters the answer is false, so a
// page without sprites passes through kStateCharacters in a single frame.
bool GameMain::_isCharacterAnimating() const {
    if (!m_characterNode) {
        return false;
    }
    for (engine::Node* child : m_characterNode->getChildren()) {
        const auto* character = dynamic_cast<const Character*>(child);
        if (character != nullptr && character->getAnimationState() == Character::kAnimationRunning) {
            return true;
        }
    }
    return false;
}

void GameMain::_checkSpeaker(const SceneMasterData* page) const {
    // Missing characters, positions, images and pictures are named by the sprites and the
    // texture cache; the name plate is this screen's.
    const MasterDataManager* master = MasterDataManager::getInstance();
    // The page is used without a null test; _loadSceneData calls this after it has made sure there
    // is one.
    const int speaker = page->getSpeakerId();
    if (master != nullptr && speaker > 0 && master->getCharacterMasterData(speaker) == nullptr) {
        engine::logWarning(kLogArea, "story %d, page %d: no speaker %d; the name plate stays hidden",
                           page->getStoryId(), page->getPageId(), speaker);
    }
}

// --- Page setup ------------------------------------------------------------------------------------

void GameMain::_loadSceneData() {
    // Works in a fixed order: text and name plate, music and sound effect, then the picture and
    // characters according to the page's type. Each branch that shows the page sets the state
    // update continues from. Where the function returns early, m_state stays as it was, so in
    // kStateWaitData the setup is tried again on the next frame.
    GameManager* story = game();
    SceneMasterData* page = story != nullptr ? story->getCurrentSceneMasterData() : nullptr;
    if (page == nullptr || !m_background || !m_gameText || !m_questionUI) {
        return;  // nothing to show: the player waits in its state
    }
    _checkSpeaker(page);
    // Kept in a member because the text is needed after this call: kStateShowText puts it into the
    // window, and _next hands it to the window again to ask for a further part.
    m_text = story->getText(page);

    // The name plate.
    const int speaker = page->getSpeakerId();
    m_gameText->setSpeakerVisible(speaker >= 1);
    if (speaker > 0) {
        const MasterDataManager* master = MasterDataManager::getInstance();
        const CharacterMasterData* character =
            master != nullptr ? master->getCharacterMasterData(speaker) : nullptr;
        if (character != nullptr) {
            m_gameText->setSpeakerName(character->getDisplayName());
        } else {
            m_gameText->setSpeakerVisible(false);
        }
    }

    // Music and the page's sound effect (neither in skip nor in reverse reading).
    if (page->getBgmId() < 1) {
        story->stopBGM();
    } else {
        story->playBGM(page->getBgmId());
    }
    const int se = page->getSeId();
    // The new effect starts from the callback of the one-second fade, so it does not sound over
    // the old one. The callback carries the id by value and looks GameManager up again, because it
    // may run when the page or the manager is no longer there.
    if (se > 0 && !story->isSkip() && !story->isReverse()) {
        if (kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance) {
            sound->seStop(kSoundEffectFadeSeconds, [se] {
                if (GameManager* manager = GameManager::getInstance()) {
                    manager->playSE(se);
                }
            });
        }
    }

    const int kind = page->getSceneTypeId();
    if (kind == SceneMasterData::kSceneTypePlain || kind == SceneMasterData::kSceneTypeBranchEnd) {
        const int effect = page->getEffectId();
        // Without an effect there is no transition to wait for: picture and characters are set at
        // once and the text follows on the next frame, with no stop in kStateEffect.
        if (effect <= 0) {
            m_background->setBackgroundTexture(page->getBackgroundTexture(), page->getBackgroundShaderId());
            _loadCharacterData();
            m_state = kStateShowText;
            return;
        }
        // Gives the effect another picture to start from. It must come before the canWipe test
        // below, which compares the background's current texture with the page's.
        if (engine::Texture2D* original = page->getRuleOriginalFileTexture()) {
            m_background->setBackgroundTexture(original, kKeepTreatment);
        }
        if (effect == kEffectQuake) {
            // Takes back the name plate set above, since the text window is hidden while the
            // picture shakes. kStateEffect shows both again when the transition has ended.
            m_gameText->setSpeakerVisible(false);
            m_background->setBackgroundTexture(page->getBackgroundTexture(), kKeepTreatment);
            _loadCharacterData();
            _showText(false);
            // The end callback is empty because update polls isTransitionEnd in kStateEffect. The
            // shake starts on the new picture under the old colour treatment, and the page's own
            // treatment is passed along with the duration.
            m_background->quakeTransitionStart([](engine::Ref*) {}, page->getDuration(),
                                               page->getBackgroundShaderId());
            m_state = kStateEffect;
            return;
        }
        // A rule effect needs a transition id of 1 or more. With effect 2 and transition id 0 the
        // page falls through to the last branch, which loads the characters, leaves the background
        // alone and goes to kStateEffect.
        if (effect == kEffectRule && page->getTransitionId() >= 1) {
            m_gameText->setSpeakerVisible(false);
            // The old characters would otherwise stand in front of the wipe. In
            // kStateRuleTransition the page's own characters are loaded once the wipe is over.
            _removeCharacters();
            _showText(false);
            engine::Texture2D* next = page->getBackgroundTexture();
            if (next == nullptr) {
                m_state = kStateRuleTransition;  // the current background stays
                return;
            }
            if (!canWipe(m_background->getTexture(), next)) {
                m_background->setBackgroundTexture(next, page->getBackgroundShaderId());
                _showText(true);
                _showSpeaker(page);
                m_state = kStateShowText;
                return;
            }
            // Reverse reading sets the picture without a wipe but still passes through
            // kStateRuleTransition, because that state loads the characters, reports the page to
            // GameManager and brings the text back.
            if (story->isReverse()) {
                m_background->setBackgroundTexture(next, kKeepTreatment);
            } else {
                m_background->ruleTransitionStart(
                    page->getRuleFileTexture(), next, [](engine::Ref*) {}, page->getDuration(),
                    page->getBackgroundShaderId());
            }
            m_state = kStateRuleTransition;
            return;
        }
        // Any other effect keeps the background as it is.
        _loadCharacterData();
        m_state = kStateEffect;
        return;
    }
    if (kind == SceneMasterData::kSceneTypeQuestion) {
        // A question page fills its text here because it skips kStateShowText. The choices are set
        // before the panel becomes visible, and endResourceLoad is left to kStateQuestion, which
        // calls it when an answer arrives.
        m_gameText->setText(m_text);
        _loadCharacterData();
        m_questionUI->setChoice(story->getChoiceList());
        m_questionUI->setVisible(true);
        m_state = kStateQuestion;
    }
    // Any other kind of page is not shown: the player keeps waiting.
}

// --- Reading ---------------------------------------------------------------------------------------

bool GameMain::onTap(kestro::KRButton* button, engine::Touch*) {
    if (button != nullptr && button->getButtonId() == kTapAreaId) {
        _advance();
    }
    return true;
}

void GameMain::_advance() {
    GameManager* story = game();
    // The lock is held during the end-of-story sequence, so a tap or key press then neither turns
    // a page nor starts the sequence again.
    if (isLocked() || story == nullptr) {
        return;
    }
    // The step that stops auto or skip is used up by that: the page stays, and it takes another
    // tap to go on.
    if (story->isAuto() || story->isSkip()) {
        story->endAuto();
        return;
    }
    _next();
}

void GameMain::_next() {
    GameManager* story = game();
    // The last page has no next page to ask for, so once the text window has no further part the
    // story ends here. The lock is tested again because the auto timer reaches this function
    // without passing through _advance.
    if (story->isEndStory()) {
        if (m_gameText && m_gameText->next(m_text)) {
            return;
        }
        if (!isLocked()) {
            endGame();
        }
        return;
    }
    // Outside kStateIdle the page is still being set up or waits for an answer, so the step is
    // dropped, not queued.
    if (m_state != kStateIdle) {
        return;
    }
    if (m_gameText && m_gameText->next(m_text)) {
        return;
    }
    // The page number changes in GameManager, while update clears the display and waits for the
    // data. A tap during those frames is ignored because the state is no longer kStateIdle.
    m_state = kStateNewPage;
    story->next();
}

void GameMain::_back() {
    GameManager* story = game();
    // Page 1 has nothing before it. kStateQuestion is accepted besides kStateIdle because a
    // question stays in its own state while it waits, and reverse auto reading has to get past it.
    if (story->getPageId() == 1 || (m_state != kStateIdle && m_state != kStateQuestion)) {
        return;
    }
    m_state = kStateNewPage;
    // Reverse is set before the page changes so that the setup of the earlier page already sees it
    // and leaves out the sound effect and the wipe.
    story->setReverse(true);
    story->back();
}

void GameMain::_runAutoTimer(float dt) {
    GameManager* story = game();
    // The comparison comes before the addition. With an interval of 2.0 and frames of 0.5, five
    // calls bring the timer to 2.5 and the sixth takes the step and sets it back to 0. A step that
    // merely shows the next part of the text restarts the count too.
    if (m_autoTimer > story->getAutoInterval()) {
        if (story->isReverse()) {
            _back();
        } else {
            _next();
        }
        m_autoTimer = 0.0f;
    } else {
        m_autoTimer += dt;
    }
}

// Handles one state per call, so a state set in one case is acted on in the next frame.
void GameMain::update(float dt) {
    GameManager* story = game();
    if (story == nullptr) {
        return;
    }
    // A requested redisplay overrides whatever state the player is in, including kStateTicket,
    // which does not end by itself. The flag is cleared further down in the kStateIdle case, which
    // then sends the page through a full reset.
    if (story->isRestartDisplay()) {
        m_state = kStateIdle;
    }
    switch (m_state) {
        case kStateIdle:
            if (story->isAuto()) {
                _runAutoTimer(dt);
            } else {
                // Reverse lasts until a page comes to rest without auto reading. Clearing it
                // earlier would let the page just gone back to play its wipe and sound.
                story->setReverse(false);
            }
            if (story->isRestartDisplay()) {
                story->setRestartDisplay(false);
                m_state = kStateNewPage;
            }
            break;
        case kStateNewPage:
            _resetDisplay();
            m_state = kStateDelay;
            break;
        case kStateDelay:
            m_state = kStateWaitData;
            break;
        case kStateWaitData:
            // Polled each frame until the data is there. The ticket test comes before
            // _loadSceneData so that nothing of an unpaid page is shown.
            if (story->isDataLoaded()) {
                if (_isUnpaidTicketPage()) {
                    _openTicketGate();
                } else {
                    _loadSceneData();
                }
            }
            break;
        case kStateRuleTransition:
            if (m_background && m_background->isTransitionEnd()) {
                _loadCharacterData();
                story->endResourceLoad();
                const SceneMasterData* page = story->getCurrentSceneMasterData();
                if (page != nullptr && !page->getContext().empty()) {
                    _showText(true);
                    _showSpeaker(page);
                    m_state = kStateShowText;
                } else {
                    // A wipe without text passes on by itself.
                    m_state = kStateIdle;
                    // The state is set to kStateIdle just before this because _next and _back
                    // ignore steps in a state such as kStateRuleTransition; without it the player
                    // would stop on the textless page.
                    if (story->isReverse()) {
                        _back();
                    } else {
                        _next();
                    }
                }
            }
            break;
        case kStateEffect:
            // The characters were already loaded during the setup, unlike after a rule wipe, so
            // just the window, the name plate and the report to GameManager remain.
            if (m_background && m_background->isTransitionEnd()) {
                _showText(true);
                _showSpeaker(story->getCurrentSceneMasterData());
                story->endResourceLoad();
                m_state = kStateShowText;
            }
            break;
        case kStateQuestion:
            if (m_questionUI && m_questionUI->isChoiced()) {
                m_questionUI->setVisible(false);
                story->endResourceLoad();
                story->choice(m_questionUI->getAnswer());
                story->endAuto();
                m_state = kStateNewPage;
            } else if (story->isAuto() && story->isReverse()) {
                _runAutoTimer(dt);
            }
            break;
        case kStateShowText:
            _showText(true);
            // Skip goes straight back to kStateWaitData for the next page, passing over the
            // display reset, the delay frame and the wait for character animations. The text
            // window is used without a null test because this state is reached through
            // _loadSceneData, which does not start without one.
            if (story->isSkip()) {
                story->endResourceLoad();
                story->skipNext();
                if (story->isEndStory()) {
                    // The last page is not shown; the auto timer ends the story from here.
                    m_state = kStateIdle;
                } else {
                    m_gameText->setText(m_text);
                    m_state = kStateWaitData;
                }
            } else {
                m_gameText->setText(m_text);
                m_state = kStateCharacters;
            }
            break;
        case kStateCharacters:
            // The page counts as on screen once the last character has stopped moving; from then
            // on taps and the auto timer can turn it.
            if (!_isCharacterAnimating()) {
                story->endResourceLoad();
                m_state = kStateIdle;
            }
            break;
        // kStateTicket ends up here: nothing happens per frame, and the callbacks of the ticket
        // dialogs set the next state.
        default:
            break;
    }
}

// --- Pages that cost a story ticket ------------------------------------------------------------

bool GameMain::_isUnpaidTicketPage() const {
    const GameManager* story = game();
    const SceneMasterData* page = story != nullptr ? story->getCurrentSceneMasterData() : nullptr;
    const UserDataManager* user = UserDataManager::getInstance();
    if (page == nullptr || page->getTicketNum() < 1 || user == nullptr) {
        return false;
    }
    // One record with asset 1 is enough. A page with a ticket count of 1 and a single record of
    // asset 2 is still unpaid; adding a record of asset 1 makes it paid.
    for (const UserSceneData* record : user->getUserSceneData(page->getStoryId(), page->getPageId())) {
        if (record->getAssetId() == kAssetStoryTicket) {
            return false;
        }
    }
    return true;
}

void GameMain::_openTicketGate() {
    GameManager* story = game();
    story->endAuto();
    // Leaving kStateWaitData keeps update from opening the dialog again on the next frame.
    m_state = kStateTicket;
    const UserDataManager* user = UserDataManager::getInstance();
    const UserStatusData* status = user != nullptr ? user->getUserStatusData() : nullptr;
    const bool holdsTicket = status != nullptr && status->getTicketNum() >= 1;
    // The callbacks hold a counted reference, so the node still exists when a dialog closes after
    // the screen was taken down.
    engine::RefPtr<GameMain> self(this);
    if (holdsTicket && SceneManager::s_pInstance != nullptr &&
        SceneManager::s_pInstance->openConsumeTicket(
            kAssetStoryTicket,
            [self] {
                // The dialog refreshed the records before it closed.
                if (self->_isUnpaidTicketPage()) {
                    self->_leaveTicketPage();
                } else {
                    self->m_state = kStateWaitData;
                }
            },
            [self] { self->_leaveTicketPage(); })) {
        return;
    }
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    if (!holdsTicket && ui != nullptr && ui->beginDialog(kTicketMenuLayout, [] {}) != nullptr) {
        return;  // the exchange it leads to has the page looked at again when it closes
    }
    // Reached when the dialog that fits the player's tickets could not be opened. Without this way
    // out the player would stay in kStateTicket with nothing to answer.
    _leaveTicketPage();
}

void GameMain::_leaveTicketPage() {
    GameManager* story = game();
    // From page 3 the reader returns to page 2; from page 1 the story is left. _back cannot do
    // this, because it refuses to move in kStateTicket.
    if (story->getPageId() > 1) {
        m_state = kStateNewPage;
        story->setReverse(true);
        story->back();
    } else {
        story->exitGame();
    }
}

// --- Title card ----------------------------------------------------------------------------------

void GameMain::_openTitleScreen() {
    GameManager* story = game();
    // Stops auto and skip before the page is looked at, so they end even when no card opens, as on
    // a page after the first.
    story->endAuto();
    const SceneMasterData* page = story->getCurrentSceneMasterData();
    if (page == nullptr || story->getPageId() > 1) {
        return;
    }
    if (m_background) {
        m_background->setBackgroundTexture(page->getBackgroundTexture(), page->getBackgroundShaderId());
    }
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    if (ui == nullptr) {
        return;
    }
    // Episode 0 has the prologue's card; the shipped prologue is episode 1 and gets the
    // chapter card like every other episode.
    if (story->getEpisodeId() == 0) {
        ui->beginDialog(kPrologueTitleLayout, [] {});
        return;
    }
    // A dialog that did not open, or that has another type, makes the cast null and the chapter id
    // is not set.
    if (auto* title = dynamic_cast<EpisodeTitle*>(ui->beginDialog(kEpisodeTitleLayout, [] {}))) {
        title->setChapterId(story->getChapterId());
    }
}

// --- End of the story ------------------------------------------------------------------------------

void GameMain::endGame() {
    // Failed requests call endGame again, so this test is also what ends the retries once the
    // managers are gone.
    if (!managersRunning()) {
        return;
    }
    GameManager* story = game();
    StoryMasterData* finished = story->getStoryMasterData();
    setLocked(true);
    ApiManager* api = ApiManager::getInstance();
    // Without a story id there is nothing to report, so the ruby notice, the story-end dialog and
    // the episode report are all passed over.
    if (finished == nullptr) {
        engine::logError(kLogArea, "the story that ended is unknown; it is not reported to the server");
        _finishStory();
        return;
    }
    m_endStep = EndStep::Reporting;
    engine::RefPtr<GameMain> self(this);
    const int storyId = finished->getStoryId();
    api->requestStoryComplete(
        storyId,
        [self](Json* list) {
            // The number is read out before the second request, whose callback receives a
            // different answer and carries this value along.
            const int rubies = grantedRubies(list);
            if (!managersRunning()) {
                return;
            }
            ApiManager::getInstance()->requestUserStatus(
                [self, rubies](Json*) { self->_afterStoryComplete(rubies); },
                [self](Json*) { self->endGame(); });
        },
        [self](Json*) { self->endGame(); });
}

void GameMain::_afterStoryComplete(int rubies) {
    if (!managersRunning()) {
        return;
    }
    game()->endAuto();
    // With 5 rubies the sequence goes on when the notice closes; with 0, or when the notice cannot
    // be opened, it goes on at once. Both ways lead to the same function.
    if (rubies >= 1) {
        m_endStep = EndStep::Announcing;
        engine::RefPtr<GameMain> self(this);
        // What the announcement shows is its own business; it is not told the number granted.
        kestro::KRNode* announcement = kestro::KRUIManager::s_pInstance->beginDialog(
            kGetRubyLayout, [self] { self->_afterRubyAnnouncement(); });
        if (announcement != nullptr) {
            return;
        }
    }
    _afterRubyAnnouncement();
}

void GameMain::_afterRubyAnnouncement() {
    // A scene switch takes the notice away after this screen, which has nothing more to do: the
    // episode's report would go to the server for a story no one is reading.
    if (!managersRunning() || !isRunning()) {
        return;
    }
    GameManager* story = game();
    const StoryMasterData* finished = story->getStoryMasterData();
    const MasterDataManager* master = MasterDataManager::getInstance();
    const UserDataManager* users = UserDataManager::getInstance();
    const StoryMasterData* next = nullptr;
    if (finished != nullptr && master != nullptr) {
        const int episode = finished->getEpisodeId();
        // Looks for the following chapter of the same episode: after chapter 4 of episode 2 it
        // asks for chapter 5 of episode 2. No result means the episode is over. Without user data
        // the points are passed as 0.
        next = master->getStoryData(episode, finished->getChapterId() + 1,
                                    users != nullptr ? users->getEpisodePoint(episode) : 0);
    }
    if (next != nullptr) {
        _openStoryEnd();
    } else {
        _completeEpisode();
    }
}

void GameMain::_openStoryEnd() {
    m_endStep = EndStep::StoryEnd;
    engine::RefPtr<GameMain> self(this);
    // One function serves both cases, so a dialog that fails to open continues exactly like one
    // that was closed, and the lock is still released.
    auto closed = [self] { self->_afterStoryEnd(); };
    if (kestro::KRUIManager::s_pInstance->beginDialog(kStoryEndLayout, closed) == nullptr) {
        closed();  // nothing to answer: the reader stays on the last page
    }
}

void GameMain::_afterStoryEnd() {
    // As after the notice: a dialog that leaves with the scene leaves no page to set up.
    if (!managersRunning() || !isRunning()) {
        return;
    }
    // The dialog may have opened another chapter (its first page brings the title card) or
    // left this one; either way the page is set up anew.
    m_endStep = EndStep::None;
    // The sequence ends here without GameManager's endGame: the lock is released and the page loop
    // takes over at kStateNewPage. If the reader stayed on a page after the first,
    // _openTitleScreen shows no card.
    setLocked(false);
    _openTitleScreen();
    m_state = kStateNewPage;
}

void GameMain::_completeEpisode() {
    if (!managersRunning()) {
        return;
    }
    m_endStep = EndStep::EpisodeReport;
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    // The counted reference goes into the callbacks through closeLoading, so the pointer given to
    // endDialog is still valid when the answer comes. Success and failure both close the loading
    // dialog first.
    engine::RefPtr<kestro::KRNode> loading(ui->beginDialog(kLoadingLayout));
    engine::RefPtr<GameMain> self(this);
    auto closeLoading = [loading] { kestro::KRUIManager::s_pInstance->endDialog(loading.get(), nullptr); };
    ApiManager::getInstance()->requestEpisodeComplete(
        game()->getEpisodeId(),
        [self, closeLoading](Json* list) {
            closeLoading();
            // Copied out of the answer because the popup's button uses it later, after this
            // callback has returned.
            const std::string url = reviewUrl(list);
            if (url.empty()) {
                self->_finishStory();
                return;
            }
            const GameManager* story = game();
            const std::string message =
                story != nullptr ? story->getMessage("MS_REVIEW_RECOMMEND") : "MS_REVIEW_RECOMMEND";
            // Both buttons finish the story; the first opens the page beforehand.
            SceneManager::s_pInstance->openTwoButtonPopup(
                "", message.c_str(),
                [self, url] {
                    KRWebUtil::openUrl(url);
                    self->_finishStory();
                },
                [self] { self->_finishStory(); });
        },
        [self, closeLoading](Json*) {
            closeLoading();
            self->_finishStory();
        });
}

void GameMain::_finishStory() {
    if (!managersRunning()) {
        return;
    }
    // The step and the lock are settled before GameManager is told, so what endGame sets off there
    // finds this screen unlocked and marked as finished.
    m_endStep = EndStep::Finished;
    setLocked(false);
    game()->endGame();
}
