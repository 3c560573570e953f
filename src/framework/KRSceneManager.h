// src/framework: the game's in-house framework (namespace kestro) and the game's screen manager.
//   - KRNode, KRLayer, KRScene: bases of layout classes and logical scenes, wired to the engine's
//     layout reader (members and custom properties are bound by name);
//   - widgets: KRButton (with KRButton::Listener), KRLabel, KRSlider, KRTouchProtect;
//   - KRSceneManager (the permanent scene, frame-counted replacements, update listeners),
//     KRTransition (shader-driven background transitions), KRCameraManager;
//   - KRUIManager (game and dialog layers, dialogs with the touch guard) and PopupMessage;
//   - KRResourceManager (layout cache, the four shader programs), KRSoundManager;
//   - SceneManager: the game's entry point for changing screens, with the layout loader registry.
// Depends on the engine layer only (base, math, scene, actions, input, render, text, layout, ui,
// audio, storage) plus the local settings of src/data and the sounds of src/story's GameManager.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace kestro {

class KRScene;
class KRUpdateListener;

// The one engine scene that stays the director's running scene for the whole run. Logical scenes
// (KRScene) and the UI manager's layers are its children. It swaps logical scenes and the content
// of container nodes on a frame-counted schedule: a request is carried out in the second frame
// after it was made, from the manager's own per-frame update, so that a request made inside a
// touch or timeline callback never tears down the nodes that are executing it. It also drives the
// per-frame update of the manager singletons (KRUpdateListener), after the node updates.
//
// Reserved tags of descendants: a tag whose value with the low 14 bits cleared is kContainerTag
// marks a framework container that survives a scene switch but is emptied; one in the range
// of kKeepTag survives untouched.
//
// A scene switch leaves nothing of the old scene behind: what the exit handlers of the removed
// nodes (screens, dialogs, the old scene's endScene) add on their way out is removed as well, and
// the UI manager's pending end callback of a dialog is dropped, so that it never answers a dialog
// of the next scene.
//
// Requests made while one of the same kind is under way are dropped without notice. Main thread
// only.
class KRSceneManager : public engine::Scene {
public:
    static constexpr unsigned int kContainerTag = 0xBAAF8000u;
    static constexpr unsigned int kKeepTag = 0xBAAFC000u;
    static constexpr unsigned int kCameraTag = 0xBAAFA001u;
    static constexpr unsigned int kReservedTagMask = ~0x3FFFu;
    // The priority of the manager's per-frame update: after the nodes' (priority 0).
    static constexpr int kUpdatePriority = 100;

    static KRSceneManager* s_pInstance;

    // When no instance exists: makes one and makes it the director's running scene. Returns
    // whether an instance exists.
    static bool create();
    // Resets the manager and releases the instance (the director may still hold it as its scene).
    static void destroy();

    // The first logical scene, added when the manager enters the stage (one reference held
    // until then), or at once when the manager is already on stage without a scene.
    void startWithScene(KRScene* scene);
    // Switches the logical scene two frames later. Ignored while a switch is under way.
    void replaceScene(KRScene* scene);
    // Empties `parent` and adds `node` to it two frames later. Ignored while a replacement is
    // under way. A null node empties nothing and adds nothing.
    void replaceNode(engine::Node* parent, engine::Node* node);

    // Listeners are not owned; each one unregisters itself before it goes.
    void registerUpdateListener(KRUpdateListener* listener);
    void unRegisterUpdateListener(KRUpdateListener* listener);

    KRScene* getCurrentScene() const { return m_currentScene; }
    // Whether a scene switch or node replacement is still being carried out (tests, screens).
    bool isSceneSwitching() const { return m_sceneState != 0; }
    bool isNodeReplacing() const { return m_nodeState != 0; }

    void onEnter() override;
    void update(float dt) override;

    // Whether `tag` marks a framework container (emptied at a scene switch) or a kept node.
    static bool isContainerTag(int tag);
    static bool isKeptTag(int tag);

protected:
    KRSceneManager();
    ~KRSceneManager() override;

private:
    bool _init();
    void _clear();
    void _finalize();
    void _addNextScene();
    // Removes every child of `node` except framework containers and logical scenes (which are
    // emptied in turn), kept nodes and the nodes in `keep`; pass after pass, until the exit
    // handlers of the removed nodes have added nothing more.
    void _removeAllChildren(engine::Node* node, const std::vector<engine::RefPtr<engine::Node>>& keep = {});

    int m_listenerCount;
    KRScene* m_startScene;
    KRScene* m_nextScene;
    KRScene* m_currentScene;
    engine::Node* m_pendingNode;
    engine::Node* m_pendingParent;
    int m_sceneState;
    int m_nodeState;
    std::vector<KRUpdateListener*> m_listeners;
};

}  // namespace kestro
