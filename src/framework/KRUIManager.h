#pragma once

#include <functional>

#include "engine/base/RefPtr.h"

namespace engine {
class EventListenerKeyboard;
class Layer;
class Node;
}  // namespace engine

namespace kestro {

class KRNode;
class KRTouchProtect;

// Owns the two containers in which every screen lives and manages dialogs. Under the permanent
// scene manager sits the UI root (z-order 1), holding the game layer (z-order 1: the current full
// screen) and the dialog layer (z-order 3: dialogs, popups and the touch guard). The three carry
// the container tag of KRSceneManager, so a scene switch empties the layers but keeps them.
//
// Dialogs stack in the dialog layer with tag 2, each at two z-orders above the highest child; the
// touch guard (tag 1) sits directly beneath the topmost dialog. Opening plays a grow-and-fade-in
// animation, closing a shrink-and-fade-out (per the dialog's presentation flags). One callback of
// the latest endDialog is pending at a time: a later endDialog replaces it, and it runs once,
// when the next close finishes. A scene switch removes the dialogs without closing them and drops
// the pending callback.
//
// It also answers the back key (Escape on the desktop, where it stands in for the phone's back
// key) before the screens' own key listeners hear it: see pressBackKey.
//
// Not a node; reached through s_pInstance. Main thread only.
class KRUIManager {
public:
    static constexpr int kDialogTag = 2;
    static constexpr int kGuardTag = 1;
    static constexpr unsigned int kContainerTag = 0xBAAF8002u;

    static KRUIManager* s_pInstance;

    // When no instance exists: makes the root and the two layers and adds the root to `parent`.
    // Returns whether an instance exists.
    static bool create(engine::Node* parent);
    // Takes the root out of its parent and deletes the instance.
    static void destroy();

    engine::Node* getUIRoot() const { return m_uiRoot; }
    engine::Layer* getGameLayer() const { return m_gameLayer; }
    engine::Layer* getDialogLayer() const { return m_dialogLayer; }

    // Shows `node` as the new topmost dialog, with the guard under it.
    void beginDialog(KRNode* node);
    // Reads the layout `name` (from "ccbi_files/") and shows its root as a dialog. Null, with
    // nothing shown and one line on standard error, when the layout builds no KRNode.
    KRNode* beginDialog(const char* name);
    // The same; `endFunction` runs when the dialog leaves the stage.
    KRNode* beginDialog(const char* name, const std::function<void()>& endFunction);
    // Closes `node` (animated per its closeAnimationType); `callback` becomes the pending
    // callback, which runs after the next close finishes. A null node only sets the callback.
    void endDialog(KRNode* node, const std::function<void()>& callback);

    // Hands over the pending end callback and leaves none pending. The scene manager drops it at a
    // scene switch, which closes no dialog and so would leave it to answer the next scene's.
    std::function<void()> takeEndDialogCallback();

    // Closes `node` and, once it is gone, opens the layout `name` as a dialog.
    void replaceDialog(KRNode* node, const char* name);

    // What the back key does. With dialogs open, only the topmost one is asked: its back button
    // (KRNode::getBackButtonId, visible and active, with the dialog as listener) is tapped, or
    // else a dialog that closes on an outside touch is closed that way; a dialog that does
    // neither (or is locked) keeps the key from the dialogs and the screen beneath it. Without
    // dialogs, the back button of the current full screen is tapped unless the screen is locked.
    // A tap goes through KRButton::tap, the path of a finger's tap. Returns whether something was
    // pressed or closed; when not, the key goes on to the screens' own key listeners (the story
    // overlay opens and closes its settings with it).
    bool pressBackKey();

    KRUIManager(const KRUIManager&) = delete;
    KRUIManager& operator=(const KRUIManager&) = delete;

private:
    KRUIManager() = default;
    ~KRUIManager();
    bool _init(engine::Node* parent);
    // The final step of a close: removes the dialog, re-attaches or removes the guard, runs the
    // pending callback.
    void _endDialog(KRNode* node);
    KRTouchProtect* _getGuard() const;
    void _listenToBackKey();

    engine::Node* m_uiRoot = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    engine::Layer* m_dialogLayer = nullptr;
    std::function<void()> m_endDialogCallback;
    engine::RefPtr<engine::EventListenerKeyboard> m_keyListener;
};

}  // namespace kestro
