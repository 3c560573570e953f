/*
 * Registers the layout loaders, passes scene and node switches on to the framework's scene
 * manager, and opens the standard dialogs. A layout name becomes a node through readLayout; for
 * the replace calls that node goes to the dialog or game layer, while the popup openers cast it to
 * the class they need, fill it and hand it to the UI manager. The ticket confirmation goes the
 * other way round: the UI manager opens it first and the class is checked afterwards. The
 * framework's scene manager is created in _init and destroyed in _finalize, so the switching calls
 * are valid only between the two.
 */
#include "framework/SceneManager.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "app/Loading.h"
#include "app/LogoUI.h"
#include "app/TitleUI.h"
#include "engine/base/Log.h"
#include "engine/layout/ControlLoader.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/scene/Layer.h"
#include "framework/KRButton.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSceneManager.h"
#include "framework/KRSlider.h"
#include "framework/KRTransitionLoader_internal.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "menu/AnnounceUI.h"
#include "menu/CharacterDetailUI.h"
#include "menu/CharacterSelectUI.h"
#include "menu/CopyRight.h"
#include "menu/EpisodeMenu.h"
#include "menu/HowToPlay.h"
#include "menu/LastEpisode.h"
#include "menu/MainMenuUI.h"
#include "menu/NameSetting.h"
#include "menu/SaveMenu.h"
#include "menu/SettingsUI.h"
#include "menu/TextSizeSetting.h"
#include "shop/ConsumeRubyUI.h"
#include "shop/ConsumeTicket.h"
#include "shop/ExchangeMenu.h"
#include "shop/GetRubyUI.h"
#include "shop/LoginBonus.h"
#include "shop/NotEnoughRuby.h"
#include "shop/NotEnoughTicket.h"
#include "shop/PointGetSelect.h"
#include "shop/ShopContent.h"
#include "shop/ShopItem.h"
#include "shop/ShopUI.h"
#include "shop/TicketMenu.h"
#include "story/Character.h"
#include "story/ChoiceItem.h"
#include "story/EndingTitle.h"
#include "story/EpisodeTitle.h"
#include "story/GameHistory.h"
#include "story/GameMain.h"
#include "story/GameSetting.h"
#include "story/GameText.h"
#include "story/GameUI.h"
#include "story/LabelAttributedBMFontLoader.h"
#include "story/QuestionUI.h"
#include "story/StillDisplay.h"
#include "story/StoryEndUI.h"

namespace {

constexpr const char* kPopupLayout = "popup_message.ccbi";
constexpr const char* kConsumeRubyLayout = "consume_ruby.ccbi";
constexpr const char* kConsumeTicketLayout = "game/consume_ticket.ccbi";

// Null stands for two cases, no resource manager or a layout that built nothing; callers treat
// both as nothing to show.
engine::Node* readLayout(const char* layout) {
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    return resources != nullptr
               ? resources->createNodeFromResource(layout, kestro::KRResourceManager::kLayoutDirectory)
               : nullptr;
}

// A layout that built a node of another class (one that built nothing has said so already).
void reportWrongRoot(const engine::Node* root, const char* layout, const char* expected, const char* what) {
    if (root != nullptr) {
        const std::string area =
            std::string("layout ") + kestro::KRResourceManager::kLayoutDirectory + layout;
        engine::logError(area.c_str(), "root is not a %s, %s not shown", expected, what);
    }
}

// A function-local static is built on first use and belongs to no instance, so the list can be
// read before the first creation and after destroy.
std::vector<std::string>& registeredLoaderNames() {
    static std::vector<std::string> names;
    return names;
}

// The shared loader library as the registry fills it: each registration is passed on and its
// class name remembered, in order.
class RecordingLibrary {
public:
    // Starts the list afresh, so creating the manager again after destroy neither doubles the
    // names nor trips the assertion below.
    explicit RecordingLibrary(engine::NodeLoaderLibrary* library) : m_library(library) {
        registeredLoaderNames().clear();
    }
    void registerNodeLoader(const char* className, engine::NodeLoader* loader) {
        std::vector<std::string>& names = registeredLoaderNames();
        // The check is there only in builds with assertions; with NDEBUG a repeated name would be
        // recorded twice and passed on twice.
        assert(std::find(names.begin(), names.end(), className) == names.end() && "registered twice");
        // The name is copied into a string, so the list does not depend on how long the caller's
        // text lives.
        names.emplace_back(className);
        m_library->registerNodeLoader(className, loader);
    }

private:
    engine::NodeLoaderLibrary* m_library;
};

}  // namespace

SceneManager* SceneManager::s_pInstance = nullptr;

const std::vector<std::string>& SceneManager::getRegisteredLoaderNames() {
    return registeredLoaderNames();
}

bool SceneManager::create() {
    return SingletonLifecycle<SceneManager>::create(s_pInstance);
}

void SceneManager::destroy() {
    SingletonLifecycle<SceneManager>::destroy(s_pInstance);
}

// The loaders are registered only once the framework's scene manager exists; if that cannot be
// created, the name list and the loader library are left as they were.
bool SceneManager::_init() {
    if (!kestro::KRSceneManager::create()) {
        return false;
    }
    _registerLoaders();
    return true;
}

void SceneManager::_finalize() {
    kestro::KRSceneManager::destroy();
}

// The names are the keys under which the loader library gets each loader, so a name and the class
// its loader creates have to change together. The openers below cast their layout roots to
// PopupMessage, ConsumeRubyUI and ConsumeTicket, and would show nothing if those names created
// other classes.
void SceneManager::_registerLoaders() {
    // The recorder lives only for this call. What it leaves behind is the static name list and the
    // entries in the shared library. Registering straight with the library would leave a name out
    // of getRegisteredLoaderNames.
    RecordingLibrary registry(engine::NodeLoaderLibrary::getInstance());
    RecordingLibrary* library = &registry;
    library->registerNodeLoader("KRButton", engine::GenericNodeLoader<kestro::KRButton>::create());
    library->registerNodeLoader("KRSlider", engine::GenericNodeLoader<kestro::KRSlider>::create());
    library->registerNodeLoader("TitleUI", engine::GenericNodeLoader<TitleUI>::create());
    library->registerNodeLoader("MainMenuUI", engine::GenericNodeLoader<MainMenuUI>::create());
    library->registerNodeLoader("NameSetting", engine::GenericNodeLoader<NameSetting>::create());
    library->registerNodeLoader("SettingsUI", engine::GenericNodeLoader<SettingsUI>::create());
    library->registerNodeLoader("CharacterSelectUI", engine::GenericNodeLoader<CharacterSelectUI>::create());
    library->registerNodeLoader("CharacterDetailUI", engine::GenericNodeLoader<CharacterDetailUI>::create());
    library->registerNodeLoader("CopyRight", engine::GenericNodeLoader<CopyRight>::create());
    library->registerNodeLoader("HowToPlay", engine::GenericNodeLoader<HowToPlay>::create());
    library->registerNodeLoader("Loading", engine::GenericNodeLoader<Loading>::create());
    library->registerNodeLoader("LogoUI", engine::GenericNodeLoader<LogoUI>::create());
    library->registerNodeLoader("LoginBonus", engine::GenericNodeLoader<LoginBonus>::create());
    library->registerNodeLoader("GameUI", engine::GenericNodeLoader<GameUI>::create());
    library->registerNodeLoader("EpisodeMenu", engine::GenericNodeLoader<EpisodeMenu>::create());
    library->registerNodeLoader("LastEpisode", engine::GenericNodeLoader<LastEpisode>::create());
    library->registerNodeLoader("QuestionUI", engine::GenericNodeLoader<QuestionUI>::create());
    library->registerNodeLoader("GameMain", engine::GenericNodeLoader<GameMain>::create());
    library->registerNodeLoader("GetRubyUI", engine::GenericNodeLoader<GetRubyUI>::create());
    library->registerNodeLoader("GameText", engine::GenericNodeLoader<GameText>::create());
    library->registerNodeLoader("AnnounceUI", engine::GenericNodeLoader<AnnounceUI>::create());
    library->registerNodeLoader("EndingTitle", engine::GenericNodeLoader<EndingTitle>::create());
    library->registerNodeLoader("EpisodeTitle", engine::GenericNodeLoader<EpisodeTitle>::create());
    library->registerNodeLoader("ShopUI", engine::GenericNodeLoader<ShopUI>::create());
    library->registerNodeLoader("NotEnoughRuby", engine::GenericNodeLoader<NotEnoughRuby>::create());
    library->registerNodeLoader("NotEnoughTicket", engine::GenericNodeLoader<NotEnoughTicket>::create());
    library->registerNodeLoader("ShopContent", engine::GenericNodeLoader<ShopContent>::create());
    library->registerNodeLoader("ShopItem", engine::GenericNodeLoader<ShopItem>::create());
    library->registerNodeLoader("ChoiceItem", engine::GenericNodeLoader<ChoiceItem>::create());
    library->registerNodeLoader("PopupMessage", engine::GenericNodeLoader<PopupMessage>::create());
    library->registerNodeLoader("PointGetSelect", engine::GenericNodeLoader<PointGetSelect>::create());
    library->registerNodeLoader("SaveMenu", engine::GenericNodeLoader<SaveMenu>::create());
    library->registerNodeLoader("ConsumeRubyUI", engine::GenericNodeLoader<ConsumeRubyUI>::create());
    library->registerNodeLoader("StoryEndUI", engine::GenericNodeLoader<StoryEndUI>::create());
    library->registerNodeLoader("GameHistory", engine::GenericNodeLoader<GameHistory>::create());
    library->registerNodeLoader("GameHistoryText", engine::GenericNodeLoader<GameHistoryText>::create());
    library->registerNodeLoader("GameSetting", engine::GenericNodeLoader<GameSetting>::create());
    library->registerNodeLoader("Character", engine::GenericNodeLoader<Character>::create());
    library->registerNodeLoader("StillDisplay", engine::GenericNodeLoader<StillDisplay>::create());
    library->registerNodeLoader("TextSizeSetting", engine::GenericNodeLoader<TextSizeSetting>::create());
    library->registerNodeLoader("TicketMenu", engine::GenericNodeLoader<TicketMenu>::create());
    library->registerNodeLoader("ExchangeMenu", engine::GenericNodeLoader<ExchangeMenu>::create());
    library->registerNodeLoader("ConsumeTicket", engine::GenericNodeLoader<ConsumeTicket>::create());
    // The engine's slider under its own class name: its loader sets the background, progress and
    // thumb frames and lays the slider out again after each.
    library->registerNodeLoader("CCControlSlider", engine::ControlSliderLoader::create());
    library->registerNodeLoader("LabelAttributedBMFont", LabelAttributedBMFontLoader::create());
    library->registerNodeLoader("KRTransition", kestro::KRTransitionLoader::create());
}

void SceneManager::startWithScene(kestro::KRScene* scene) {
    kestro::KRSceneManager::s_pInstance->startWithScene(scene);
}

void SceneManager::replaceScene(kestro::KRScene* scene) {
    kestro::KRSceneManager::s_pInstance->replaceScene(scene);
}

void SceneManager::replaceNode(engine::Node* parent, engine::Node* node) {
    kestro::KRSceneManager::s_pInstance->replaceNode(parent, node);
}

// A layout that builds nothing leaves the present content of the dialog layer in place, because
// the replacement is asked for only with a node in hand.
void SceneManager::replacePopupNode(const char* layout) {
    if (engine::Node* node = readLayout(layout)) {
        replacePopupNode(node);
    }
}

// Goes through the general replaceNode rather than beginDialog, so the node replaces what the
// layer holds instead of being opened as a dialog over it.
void SceneManager::replacePopupNode(engine::Node* node) {
    replaceNode(kestro::KRUIManager::s_pInstance->getDialogLayer(), node);
}

// Works as replacePopupNode does, but on the game layer: on failure the current full screen stays.
void SceneManager::replaceGameNode(const char* layout) {
    if (engine::Node* node = readLayout(layout)) {
        replaceGameNode(node);
    }
}

void SceneManager::replaceGameNode(engine::Node* node) {
    replaceNode(kestro::KRUIManager::s_pInstance->getGameLayer(), node);
}

void SceneManager::openOneButtonPopup(const char* title, const char* message, std::function<void()> first,
                                      std::function<void()> second) {
    // The last argument is PopupMessage's button state, 0 here and 1 for two buttons. It picks the
    // visible group and also the result that counts when nothing is tapped.
    _openPopup(title, message, std::move(first), std::move(second), 0);
}

void SceneManager::openTwoButtonPopup(const char* title, const char* message, std::function<void()> first,
                                      std::function<void()> second) {
    _openPopup(title, message, std::move(first), std::move(second), 1);
}

void SceneManager::openConsumeRuby(const char* message, int rubies, std::function<void()> first,
                                   std::function<void()> second) {
    engine::Node* root = readLayout(kConsumeRubyLayout);
    auto* dialog = dynamic_cast<ConsumeRubyUI*>(root);
    // On this path the callbacks are dropped without being run, so a caller waiting for one of
    // them hears nothing; the only trace is the log.
    if (dialog == nullptr) {
        reportWrongRoot(root, kConsumeRubyLayout, "ConsumeRubyUI", "dialog");
        return;
    }
    // A std::string cannot be made from a null pointer, so null is turned into an empty message
    // first.
    dialog->setMessage(message != nullptr ? message : "");
    dialog->setCallback(std::move(first), std::move(second));
    dialog->setConsumeRuby(rubies);
    // Opened last, when message, callbacks and amount are already set, so the dialog never comes
    // up half filled.
    kestro::KRUIManager::s_pInstance->beginDialog(dialog);
}

bool SceneManager::openConsumeTicket(int category, std::function<void()> consumed,
                                     std::function<void()> cancelled) {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    // Here the UI manager reads the layout and opens the dialog in one step, so the dialog is
    // already open when its class is checked. Without a UI manager the root is null and the call
    // fails like a missing layout.
    kestro::KRNode* root = ui != nullptr ? ui->beginDialog(kConsumeTicketLayout) : nullptr;
    auto* dialog = dynamic_cast<ConsumeTicket*>(root);
    if (dialog == nullptr) {
        if (root != nullptr) {
            // A root of the wrong class is already open and has to be closed again, or it would
            // stay on screen with no callbacks attached. A root that is not null also means that
            // ui is not null.
            ui->endDialog(root, nullptr);
        }
        engine::logError("scene", "%s is not a ticket confirmation", kConsumeTicketLayout);
        return false;
    }
    // The callbacks are moved only here, after the last point of failure, which is why neither
    // runs when the result is false.
    dialog->setAssetCategory(category, std::move(consumed), std::move(cancelled));
    return true;
}

// Shared by the one-button and two-button openers, which differ only in buttonState. Both
// callbacks are stored in either look; the result decides at the end which of them runs.
void SceneManager::_openPopup(const char* title, const char* message, std::function<void()> first,
                              std::function<void()> second, int buttonState) {
    engine::Node* root = readLayout(kPopupLayout);
    auto* popup = dynamic_cast<PopupMessage*>(root);
    if (popup == nullptr) {
        reportWrongRoot(root, kPopupLayout, "PopupMessage", "popup");
        return;
    }
    popup->setTitle(title != nullptr ? title : "");
    popup->setMessage(message != nullptr ? message : "");
    popup->setCallback(std::move(first), std::move(second));
    // The two-button look depends on this call for more than its appearance: a new popup starts
    // with the confirm result, so without it an outside touch would run the first callback instead
    // of the second.
    popup->setButtonState(buttonState);
    kestro::KRUIManager::s_pInstance->beginDialog(popup);
}
