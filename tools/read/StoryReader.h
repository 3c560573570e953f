#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
struct Vec2;
}  // namespace engine
namespace kestro {
class KRNode;
}
class GameMain;

namespace storyread {

class ReaderSession;

// What to read and how.
struct ReadOptions {
    int episode = 0;
    int chapter = 0;
    // The chapter variant with this name ("happy", "good", ...); empty: the variant the episode's
    // saved point leads to, as the game picks it.
    std::string variant;
    // Go on from the episode's save instead (its chapter, page and the pages read before).
    bool resume = false;
    // The story is on its way already, started by a screen of the game (the first start's name
    // entry): read it from what is on screen, without opening a chapter (episode, chapter and
    // variant are not used).
    bool running = false;
    // The answer to take at each question, in the order the questions come, counted from 1; a
    // question beyond the list takes answer 1.
    std::vector<int> answers;
    // Folder for one picture per page ("page-0001.png" for page 1); empty: no pictures.
    std::string shots;
    // 1: the primary (Japanese) text; 2: the English translation.
    int language = 1;
    // Wall-clock limit of the whole reading.
    int seconds = 300;
};

// One page as it was on screen.
struct PageShown {
    int pageId = 0;
    // The page kind (plain 1, question 2, choice 3, branch end 4).
    int kind = 0;
    // The text as the story screen shows it (language and names applied).
    std::string text;
    // The picture written for the page ("" without one).
    std::string shot;
};

struct ReadResult {
    // How the reading ended.
    enum class End {
        None,      // it did not get to the end (see `error`)
        StoryEnd,  // the end-of-story sequence reached the story-end dialog (a next chapter exists)
        Callback,  // the story ended through the end callback of the caller of startGame
        MainMenu,  // the game went to the main menu (after the prologue or an ending)
    };

    End end = End::None;
    std::vector<PageShown> pages;
    // The answers taken, in order.
    std::vector<int> answers;
    // The texts of the message popups answered on the way, in order.
    std::vector<std::string> popups;
    // The dialogs met on the way by their class ("EpisodeTitle", "GetRubyUI", "EndingTitle", ...).
    std::vector<std::string> dialogs;
    // The first screen the main menu was opened with (End::MainMenu).
    std::string mainMenuLayout;
    std::string error;
};

// Reads one chapter the way a player would: it opens the chapter through GameManager, starts the
// story scene and then only taps through the touch dispatcher: the screen while a page is shown
// (text parts, then the next page), the answer buttons of questions, the title card, the ruby
// notice, the message popups (confirm; "no" on two-button ones), the ticket confirmation of a
// page that costs a story ticket (spend) and the ending card, until the story has ended. A
// ticket page met without a ticket (the out-of-tickets menu) ends the reading with an error
// naming the page. Needs a started, logged-in ReaderSession. Main thread only.
class StoryReader {
public:
    explicit StoryReader(ReaderSession& session);

    // Tells the server that the chapters before `chapter` of the episode were read (each in the
    // variant the saved point gives), so that the server counts `chapter` as opened; the reader
    // of a later chapter starts with this. False, with the reason, when the server refuses.
    bool reportEarlierChapters(int episode, int chapter, std::string* error);

    // Reads as `options` say. `onPage` (optional) hears of each page when it is on screen and may
    // stop the reading by returning false (the result then ends with End::None and no error).
    ReadResult read(const ReadOptions& options,
                    const std::function<bool(const PageShown&)>& onPage = nullptr);

private:
    ReaderSession& m_session;
};

// Frames after which a dialog takes taps: its opening animation (0.45 s) has played.
constexpr int kDialogSettleFrames = 40;

// Taps through the director's touch dispatcher: a touch begins and ends at `point` (design
// points, origin bottom left). The tap takes effect in the frame's touch handling, at once.
void tapAt(const engine::Vec2& point);
// Taps the middle of the first visible, active KRButton with that id under `root`; false when
// there is none.
bool tapButton(engine::Node* root, int id);
// The topmost dialog of the UI manager's dialog layer, or null.
kestro::KRNode* topDialog();
// The story screen in the UI manager's game layer, or null.
GameMain* findStoryScreen();

// "1,2,3" as answer numbers; false for anything but a comma-separated list of numbers 1 to 3.
bool parseAnswers(const std::string& text, std::vector<int>* answers);

}  // namespace storyread
