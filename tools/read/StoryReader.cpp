/*
 * Plays a chapter by looking at what is on screen and tapping it. read() opens the story and turns
 * frames one at a time; after each it tests for an end, then answers the top dialog, and with no
 * dialog up it records the page and taps on. The free functions find dialogs, buttons and the
 * story screen in the live node tree and send touches through the dispatcher. The session must
 * have been started, since the managers and layers used here come from it.
 */
#include "StoryReader.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "ReaderSession.h"
#include "app/Loading.h"
#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "framework/KRButton.h"
#include "framework/KRScene.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "net/ApiManager.h"
#include "shop/ConsumeTicket.h"
#include "shop/GetRubyUI.h"
#include "shop/TicketMenu.h"
#include "story/EndingTitle.h"
#include "story/EpisodeTitle.h"
#include "story/GameMain.h"
#include "story/GameManager.h"
#include "story/QuestionUI.h"
#include "story/SceneMasterData.h"
#include "story/StoryMasterData.h"

namespace storyread {

namespace {

// The ending card takes touches after its first second.
constexpr int kEndingCardFrames = 75;
// A touch outside the ending card's buttons (it has none).
const engine::Vec2 kOutsidePoint(320, 60);
// The scene switch to the story takes a few frames; ten seconds without its screen is a failure.
constexpr int kScreenWaitFrames = 600;
// A point of the story screen's tap area clear of the overlay buttons.
const engine::Vec2 kScreenPoint(320, 700);

// What the game's callbacks tell the reading; shared with them, since GameManager may keep them
// past the reading.
struct Heard {
    // Set by the callback given to startGame(), so it stays false for a story that was already
    // running.
    bool endCallback = false;
    bool mainMenu = false;
    std::string mainMenuLayout;
};

// The main menu, as far as a reader goes: reaching it ends the reading.
class MenuStandIn : public kestro::KRScene {
public:
    static MenuStandIn* create() {
        auto* scene = new MenuStandIn();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void beginScene() override {}
    void endScene() override {}
};

// Searches depth first and returns the first button with the id that is active and visible. A
// hidden or inactive one with the same id does not end the search, and its children are still
// looked at. The node passed in is not tested itself.
kestro::KRButton* findButton(engine::Node* node, int id) {
    for (engine::Node* child : node->getChildren()) {
        auto* button = dynamic_cast<kestro::KRButton*>(child);
        if (button != nullptr && button->getButtonId() == id && button->isActive() &&
            button->isRecursiveVisible()) {
            return button;
        }
        if (kestro::KRButton* found = findButton(child, id)) {
            return found;
        }
    }
    return nullptr;
}

std::string dialogName(const kestro::KRNode* dialog) {
    if (dynamic_cast<const EpisodeTitle*>(dialog)) {
        return "EpisodeTitle";
    }
    if (dynamic_cast<const EndingTitle*>(dialog)) {
        return "EndingTitle";
    }
    if (dynamic_cast<const GetRubyUI*>(dialog)) {
        return "GetRubyUI";
    }
    if (dynamic_cast<const PopupMessage*>(dialog)) {
        return "PopupMessage";
    }
    if (dynamic_cast<const Loading*>(dialog)) {
        return "Loading";
    }
    if (dynamic_cast<const ConsumeTicket*>(dialog)) {
        return "ConsumeTicket";
    }
    if (dynamic_cast<const TicketMenu*>(dialog)) {
        return "TicketMenu";
    }
    return "dialog";
}

}  // namespace

// Each tap has its own touch id. Began and ended go out with no frame between them, which makes a
// press without movement or holding time.
void tapAt(const engine::Vec2& point) {
    static int touchId = 0;
    ++touchId;
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->handleTouchesBegan({touchId}, {point});
    dispatcher->handleTouchesEnded({touchId}, {point});
}

// Taps the middle of the button, worked out in its own coordinates and turned into world ones: a
// 200 by 80 button is hit at its (100, 40), wherever its parents place it. True tells that a tap
// was sent, not that the game reacted to it.
bool tapButton(engine::Node* root, int id) {
    kestro::KRButton* button = findButton(root, id);
    if (button == nullptr) {
        return false;
    }
    const engine::Size& size = button->getContentSize();
    tapAt(button->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f)));
    return true;
}

// Picks the dialog with the highest z-order; `>=` lets the later child win a tie, so orders 5, 9,
// 9 give the third. Nodes without the dialog tag are passed over. Null when no dialog is up.
kestro::KRNode* topDialog() {
    kestro::KRNode* top = nullptr;
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
        auto* dialog = dynamic_cast<kestro::KRNode*>(child);
        if (dialog != nullptr && child->getTag() == kestro::KRUIManager::kDialogTag &&
            (top == nullptr || child->getLocalZOrder() >= top->getLocalZOrder())) {
            top = dialog;
        }
    }
    return top;
}

GameMain* findStoryScreen() {
    for (engine::Node* child : kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren()) {
        if (auto* screen = dynamic_cast<GameMain*>(child)) {
            return screen;
        }
    }
    return nullptr;
}

// Reads single digits 1 to 3 split by commas: "1,3,2" gives 1, 3 and 2. The loop runs while `at <=
// size` so that a comma at the end leaves an empty word, which is refused, as is an empty text. On
// false the list may hold the words before the bad one.
bool parseAnswers(const std::string& text, std::vector<int>* answers) {
    answers->clear();
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string word = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (word.size() != 1 || word[0] < '1' || word[0] > '3') {
            return false;
        }
        answers->push_back(word[0] - '0');
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return !answers->empty();
}

StoryReader::StoryReader(ReaderSession& session) : m_session(session) {}

// Reports the chapters before `chapter` in rising order, waiting for each answer before the next
// request; with chapter 1 nothing is sent. Chapters without story data for the player's episode
// point are skipped.
bool StoryReader::reportEarlierChapters(int episode, int chapter, std::string* error) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const int point = UserDataManager::getInstance()->getEpisodePoint(episode);
    for (int earlier = 1; earlier < chapter; ++earlier) {
        const StoryMasterData* story = master->getStoryData(episode, earlier, point);
        if (story == nullptr) {
            continue;
        }
        int answered = 0;
        bool failed = false;
        ApiManager::getInstance()->requestStoryComplete(
            story->getStoryId(), [&answered](Json*) { ++answered; },
            [&answered, &failed](Json*) {
                ++answered;
                failed = true;
            });
        if (!m_session.stepUntil([&answered] { return answered > 0; }) || failed) {
            *error = "the server does not take chapter " + std::to_string(earlier) + " of episode " +
                     std::to_string(episode) + " as read";
            return false;
        }
    }
    return true;
}

ReadResult StoryReader::read(const ReadOptions& options,
                             const std::function<bool(const PageShown&)>& onPage) {
    ReadResult result;
    GameManager* game = GameManager::getInstance();
    game->setTransLang(options.language);
    bool opened = false;
    // A running story goes before a save, and a save before a chapter, which is opened by name
    // when a variant is given. A running story is just checked for, not loaded.
    if (options.running) {
        opened = game->getEpisodeId() > 0;
    } else if (options.resume) {
        opened = game->loadSaveData(options.episode);
    } else if (options.variant.empty()) {
        opened = game->loadGame(options.episode, options.chapter);
    } else {
        opened = game->loadGameByName(options.episode, options.chapter, options.variant);
    }
    if (!opened) {
        result.error = options.running ? std::string("no story is on its way")
                       : options.resume
                           ? "episode " + std::to_string(options.episode) + " has no save to go on from"
                           : "episode " + std::to_string(options.episode) + " has no chapter " +
                                 std::to_string(options.chapter) +
                                 (options.variant.empty() ? "" : " named \"" + options.variant + "\"");
        return result;
    }
    auto heard = std::make_shared<Heard>();
    // Set before startGame(), so a switch to the main menu is noticed from the first frame on.
    game->setMainMenuSceneFactory([heard](const std::string& layout) -> kestro::KRScene* {
        heard->mainMenu = true;
        heard->mainMenuLayout = layout;
        return MenuStandIn::create();
    });
    if (!options.running) {
        game->startGame([heard] { heard->endCallback = true; });
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    size_t nextAnswer = 0;
    int answeredPage = 0;
    size_t recordedHistory = 0;
    const kestro::KRNode* dialogSeen = nullptr;
    int dialogFrames = 0;
    bool dialogAnswered = false;
    bool stopped = false;
    int framesWithoutScreen = 0;
    while (!stopped) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.error = "the reading did not end within " + std::to_string(options.seconds) + " seconds";
            break;
        }
        m_session.step();
        // The ends are tested before dialogs and page, so that no tap goes to a story that is
        // already over.
        if (heard->mainMenu) {
            result.end = ReadResult::End::MainMenu;
            result.mainMenuLayout = heard->mainMenuLayout;
            break;
        }
        if (heard->endCallback) {
            result.end = ReadResult::End::Callback;
            break;
        }

        // The story-end dialog offers the next chapter: this chapter's reading ends there.
        if (GameMain* ending = findStoryScreen();
            ending != nullptr && ending->getEndStep() == GameMain::EndStep::StoryEnd) {
            result.end = ReadResult::End::StoryEnd;
            break;
        }
        if (kestro::KRNode* dialog = topDialog()) {
            // A dialog is known by its address. A new one is noted once and starts its own frame
            // count; a frame without a dialog clears dialogSeen, so a later dialog at the same
            // address counts as new.
            if (dialog != dialogSeen) {
                dialogSeen = dialog;
                dialogFrames = 0;
                dialogAnswered = false;
                result.dialogs.push_back(dialogName(dialog));
            }
            ++dialogFrames;
            // Already tapped, so wait for it to close. A tap that found no button leaves
            // dialogAnswered false and is tried again in the next frame.
            if (dialogAnswered) {
                continue;
            }
            if (auto* title = dynamic_cast<EpisodeTitle*>(dialog)) {
                if (!title->isLocked() && !title->isClosing()) {
                    dialogAnswered = tapButton(title, -1);
                }
            } else if (auto* popup = dynamic_cast<PopupMessage*>(dialog)) {
                if (dialogFrames >= kDialogSettleFrames && !popup->isLocked()) {
                    result.popups.push_back(popup->getMessage());
                    // A two-button popup asks: the reader says no (no review page, no quitting).
                    dialogAnswered = tapButton(popup, popup->getResult() == 2 ? 2 : 1);
                }
            } else if (dynamic_cast<GetRubyUI*>(dialog) != nullptr) {
                if (dialogFrames >= kDialogSettleFrames) {
                    dialogAnswered = tapButton(dialog, 1);
                }
            } else if (dynamic_cast<ConsumeTicket*>(dialog) != nullptr) {
                // A page that costs a story ticket: the reader spends it.
                if (dialogFrames >= kDialogSettleFrames && !dialog->isLocked()) {
                    dialogAnswered = tapButton(dialog, 1);
                }
            } else if (dynamic_cast<TicketMenu*>(dialog) != nullptr) {
                result.error = "page " + std::to_string(game->getPageId()) +
                               " costs a story ticket and the reader holds none";
                break;
            } else if (dynamic_cast<EndingTitle*>(dialog) != nullptr) {
                // 75 frames of 1/60 s are 1.25 s, clear of the first second in which the card
                // takes no touches.
                if (dialogFrames >= kEndingCardFrames) {
                    tapAt(kOutsidePoint);
                    dialogAnswered = true;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the busy overlay: the server
            }
            continue;
        }
        dialogSeen = nullptr;

        GameMain* screen = findStoryScreen();
        if (screen == nullptr) {
            // 600 frames are ten seconds of game time. Frames with a dialog up do not count, since
            // they go back to the top of the loop before this.
            if (++framesWithoutScreen > kScreenWaitFrames) {
                result.error = "the story screen did not open (see the lines above)";
                break;
            }
            continue;
        }
        if (screen->isLocked()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server's turn
            continue;
        }
        const int state = screen->getState();
        const bool question = state == GameMain::kStateQuestion;
        // The screen can be idle while the load state is not yet the shown one; both are needed
        // before the page is recorded and tapped.
        const bool idle =
            state == GameMain::kStateIdle && game->getLoadState() == GameManager::kLoadStateShown;
        if (!question && !idle) {
            continue;
        }
        const SceneMasterData* page = game->getCurrentSceneMasterData();
        if (page == nullptr) {
            continue;
        }
        // A page stays up for many frames but is recorded once, when the game's page list has
        // changed its length. Going by the length and not by the id lets a page that is reached
        // again be recorded again.
        if (game->getPageIdList().size() != recordedHistory) {
            recordedHistory = game->getPageIdList().size();
            PageShown shown;
            shown.pageId = page->getPageId();
            shown.kind = page->getSceneTypeId();
            shown.text = screen->getText();
            if (!options.shots.empty()) {
                char name[32];
                // Page 37 becomes page-0037.png. The longest int makes a name of 20 characters,
                // which fits the buffer. A page recorded twice uses the same name.
                std::snprintf(name, sizeof(name), "page-%04d.png", shown.pageId);
                shown.shot = options.shots + "/" + name;
                // step() at the top of the loop drew this frame and nothing has been tapped since,
                // so the picture belongs to the text recorded with it.
                if (!m_session.saveScreenshot(shown.shot)) {
                    result.error = "cannot write " + shown.shot;
                    break;
                }
            }
            result.pages.push_back(shown);
            // Called after the page joined the result and before it is tapped, so false ends the
            // reading with this page still open and `error` not set.
            if (onPage && !onPage(shown)) {
                stopped = true;
                break;
            }
        }
        if (question) {
            // The question can stay up for some frames after the tap; answeredPage keeps it from
            // being tapped again and from using up the next answer.
            if (answeredPage != page->getPageId()) {
                // Answers are used in order, one a question, and past the end of the list the
                // answer is 1: with 2 and 3 given, the third question gets 1.
                const int answer = nextAnswer < options.answers.size() ? options.answers[nextAnswer] : 1;
                engine::Node* panel = screen->getQuestionUI()
                                          ? static_cast<engine::Node*>(screen->getQuestionUI())
                                          : static_cast<engine::Node*>(screen);
                // Answer buttons carry negative ids: answer 2 is the button with id -2.
                if (!tapButton(panel, -answer)) {
                    result.error = "the question on page " + std::to_string(page->getPageId()) +
                                   " has no answer " + std::to_string(answer);
                    break;
                }
                ++nextAnswer;
                answeredPage = page->getPageId();
                result.answers.push_back(answer);
            }
            continue;
        }
        // Reached just when the page is idle and already recorded; the tap moves the story on and
        // the next turn looks at the screen afresh.
        tapAt(kScreenPoint);
    }
    game->setMainMenuSceneFactory(nullptr);
    return result;
}

}  // namespace storyread
