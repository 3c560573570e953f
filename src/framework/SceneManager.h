#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/SingletonLifecycle.h"

namespace engine {
class Node;
}
namespace kestro {
class KRScene;
}

// The game's single entry point for changing what is on screen. Creating it creates the
// framework's permanent scene manager (which becomes the director's running scene) and registers
// a layout loader for every layout class with the engine's shared loader library. Switching the
// logical scene and replacing the content of the game layer (the current full screen) or of the
// dialog layer take effect two frames later (see kestro::KRSceneManager); the standard message
// popups and the ruby confirmation are opened here. It holds no state of its own beyond the
// names of the classes it registered.
//
// Layouts are read through KRResourceManager from "ccbi_files/" and must have been loaded into
// its cache. A layout that builds nothing, or whose root is not of the class an operation
// expects, shows nothing (one line on standard error). Main thread only.
class SceneManager {
public:
    static SceneManager* s_pInstance;

    // Does nothing when the instance exists; returns whether one exists afterwards.
    static bool create();
    // Destroys the framework's scene manager too.
    static void destroy();

    void startWithScene(kestro::KRScene* scene);
    void replaceScene(kestro::KRScene* scene);
    // Empties `parent` and adds `node` to it, two frames later.
    void replaceNode(engine::Node* parent, engine::Node* node);
    void replacePopupNode(const char* layout);
    void replacePopupNode(engine::Node* node);
    // Changes the full screen of the current scene.
    void replaceGameNode(const char* layout);
    void replaceGameNode(engine::Node* node);

    // The message popup "popup_message.ccbi" with one button (or two): `first` runs after it
    // closed through its confirm button, `second` after its cancel button; a touch outside runs
    // `first` for the one-button popup and `second` for the two-button one. The texts are shown
    // as given (already localised).
    void openOneButtonPopup(const char* title, const char* message, std::function<void()> first,
                            std::function<void()> second);
    void openTwoButtonPopup(const char* title, const char* message, std::function<void()> first,
                            std::function<void()> second);

    // The ruby confirmation "consume_ruby.ccbi" (ConsumeRubyUI) asking for `rubies`: `first` runs
    // after it closed through its consume button, `second` after cancel or a touch outside.
    // The message is shown as given (already localised).
    void openConsumeRuby(const char* message, int rubies, std::function<void()> first,
                         std::function<void()> second);
    // The ticket confirmation "game/consume_ticket.ccbi" (ConsumeTicket) for `category` (1 a
    // story ticket on the current page, 2 an ending ticket): `consumed` runs once it closed
    // after its spend button (whatever the server said), `cancelled` after its cancel button.
    // False, with neither run, when the dialog cannot be built.
    bool openConsumeTicket(int category, std::function<void()> consumed, std::function<void()> cancelled);

    // The class names this manager registered with the loader library, in registration order
    // (empty before the first creation).
    static const std::vector<std::string>& getRegisteredLoaderNames();

    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

private:
    friend class SingletonLifecycle<SceneManager>;

    SceneManager() = default;
    ~SceneManager() = default;
    bool _init();
    void _finalize();
    void _registerLoaders();
    void _openPopup(const char* title, const char* message, std::function<void()> first,
                    std::function<void()> second, int buttonState);
};
