#include "framework/KRSceneManager.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>

#include "engine/base/Log.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "framework/KRScene.h"
#include "framework/KRUIManager.h"
#include "framework/KRUpdateListener.h"

namespace kestro {

namespace {

// Steps of a frame-counted request. The swap happens in the frame after the request was taken
// up; the two settling steps keep the next request of the same kind out for two more frames.
enum Step { kIdle = 0, kRequested = 1, kSwapping = 2, kSettling = 3, kSettled = 4 };

int advance(int state) {
    return state == kSettled ? kIdle : state + 1;
}

// Exit handlers that open something again each time they are removed would never let a switch
// finish; after this many passes what is left stays.
constexpr int kMaxRemovalPasses = 16;

// The nodes a scene switch takes out of `node`, in child order, depth first: everything except
// framework containers and logical scenes (whose content is collected instead) and kept nodes.
void collectRemovable(engine::Node* node, std::vector<engine::RefPtr<engine::Node>>& out) {
    for (engine::Node* child : node->getChildren()) {
        if (KRSceneManager::isContainerTag(child->getTag()) || dynamic_cast<KRScene*>(child) != nullptr) {
            collectRemovable(child, out);
        } else if (!KRSceneManager::isKeptTag(child->getTag())) {
            out.emplace_back(child);
        }
    }
}

// The pending end callback belongs to a dialog of the leaving scene: it must not run when a
// dialog of the next one closes.
std::function<void()> takeEndDialogCallback() {
    return KRUIManager::s_pInstance != nullptr ? KRUIManager::s_pInstance->takeEndDialogCallback()
                                               : std::function<void()>();
}

}  // namespace

KRSceneManager* KRSceneManager::s_pInstance = nullptr;

bool KRSceneManager::isContainerTag(int tag) {
    return (static_cast<unsigned int>(tag) & kReservedTagMask) == kContainerTag;
}

bool KRSceneManager::isKeptTag(int tag) {
    return (static_cast<unsigned int>(tag) & kReservedTagMask) == kKeepTag;
}

bool KRSceneManager::create() {
    if (s_pInstance != nullptr) {
        return true;
    }
    KRSceneManager* manager =
        engine::autoreleased(new (std::nothrow) KRSceneManager(), &KRSceneManager::init);
    if (manager == nullptr) {
        return false;
    }
    manager->retain();
    s_pInstance = manager;
    manager->_init();
    engine::Director::getInstance()->runWithScene(manager);
    return true;
}

void KRSceneManager::destroy() {
    if (s_pInstance == nullptr) {
        return;
    }
    KRSceneManager* manager = s_pInstance;
    manager->_finalize();
    s_pInstance = nullptr;
    manager->release();
}

KRSceneManager::KRSceneManager() {
    _clear();
}

KRSceneManager::~KRSceneManager() {
    if (s_pInstance == this) {
        s_pInstance = nullptr;
    }
}

bool KRSceneManager::_init() {
    return true;
}

void KRSceneManager::_clear() {
    m_listenerCount = 0;
    m_startScene = nullptr;
    m_nextScene = nullptr;
    m_currentScene = nullptr;
    m_pendingNode = nullptr;
    m_pendingParent = nullptr;
    m_sceneState = kIdle;
    m_nodeState = kIdle;
    m_listeners.clear();
}

void KRSceneManager::_finalize() {
    if (m_startScene != nullptr) {
        m_startScene->release();
    }
    if (m_nextScene != nullptr) {
        m_nextScene->release();
    }
    if (m_pendingNode != nullptr) {
        m_pendingNode->release();
    }
    // The UI manager's root lives under this scene; it goes with it.
    KRUIManager::destroy();
    _clear();
}

void KRSceneManager::startWithScene(KRScene* scene) {
    if (scene != nullptr) {
        scene->retain();
    }
    if (m_startScene != nullptr) {
        m_startScene->release();
    }
    m_startScene = scene;
    // The director runs this scene from create() on, so it has usually entered already: the
    // first scene then goes on stage now rather than waiting for an entry that has passed.
    if (isRunning() && m_currentScene == nullptr && m_nextScene == nullptr && m_startScene != nullptr) {
        m_nextScene = m_startScene;
        m_startScene = nullptr;
        _addNextScene();
    }
}

void KRSceneManager::replaceScene(KRScene* scene) {
    if (m_sceneState != kIdle || m_nextScene != nullptr || scene == nullptr) {
        return;
    }
    m_nextScene = scene;
    m_nextScene->retain();
    m_sceneState = kRequested;
}

void KRSceneManager::replaceNode(engine::Node* parent, engine::Node* node) {
    if (m_nodeState != kIdle) {
        return;
    }
    m_pendingNode = node;
    if (m_pendingNode != nullptr) {
        m_pendingNode->retain();
    }
    m_pendingParent = parent;
    m_nodeState = kRequested;
}

void KRSceneManager::registerUpdateListener(KRUpdateListener* listener) {
    assert(listener != nullptr);
    listener->setListenerId(m_listenerCount);
    m_listeners.push_back(listener);
    ++m_listenerCount;
}

void KRSceneManager::unRegisterUpdateListener(KRUpdateListener* listener) {
    if (listener == nullptr) {
        return;
    }
    const int id = listener->getListenerId();
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [id](KRUpdateListener* entry) { return entry->getListenerId() == id; });
    if (it != m_listeners.end()) {
        m_listeners.erase(it);
    }
}

void KRSceneManager::onEnter() {
    engine::Scene::onEnter();
    KRUIManager::create(this);
    scheduleUpdateWithPriority(kUpdatePriority);
    if (engine::Node* camera = getDefaultCamera()) {
        camera->setTag(static_cast<int>(kCameraTag));
    }
    m_nextScene = m_startScene;
    m_startScene = nullptr;
    if (m_nextScene != nullptr) {
        _addNextScene();
    }
    m_sceneState = kIdle;
}

void KRSceneManager::_addNextScene() {
    KRScene* scene = m_nextScene;
    addChild(scene, 1, scene->getTag());
    if (m_currentScene != nullptr) {
        // The new scene has entered and may have opened its first dialogs; what the old one's
        // endScene opens on its way out goes, and so does a callback it leaves pending.
        std::vector<engine::RefPtr<engine::Node>> entered;
        collectRemovable(this, entered);
        std::function<void()> pending = takeEndDialogCallback();
        m_currentScene->removeFromParent();
        _removeAllChildren(this, entered);
        takeEndDialogCallback();
        if (pending && KRUIManager::s_pInstance != nullptr) {
            KRUIManager::s_pInstance->endDialog(nullptr, pending);
        }
    }
    m_currentScene = scene;
    m_nextScene = nullptr;
    scene->release();
}

void KRSceneManager::_removeAllChildren(engine::Node* node,
                                        const std::vector<engine::RefPtr<engine::Node>>& keep) {
    // The references in `keep` also keep those nodes alive, so no new node can take the address
    // of one of them while this runs.
    auto kept = [&keep](const engine::Node* candidate) {
        return std::any_of(keep.begin(), keep.end(), [candidate](const engine::RefPtr<engine::Node>& entry) {
            return entry.get() == candidate;
        });
    };
    for (int pass = 0; pass < kMaxRemovalPasses; ++pass) {
        // Removing runs exit handlers, which may remove other nodes or add new ones (a screen or
        // dialog opening the next dialog as it goes): work on a held copy, then look again.
        std::vector<engine::RefPtr<engine::Node>> removable;
        collectRemovable(node, removable);
        removable.erase(
            std::remove_if(removable.begin(), removable.end(),
                           [&kept](const engine::RefPtr<engine::Node>& entry) { return kept(entry.get()); }),
            removable.end());
        if (removable.empty()) {
            return;
        }
        for (const engine::RefPtr<engine::Node>& child : removable) {
            if (child->getParent() != nullptr) {
                child->removeFromParent();
            }
        }
    }
    engine::logWarning("scene", "exit handlers kept adding nodes; %d passes made, the rest stays",
                       kMaxRemovalPasses);
}

void KRSceneManager::update(float dt) {
    engine::Scene::update(dt);

    // A listener may unregister itself or another one while the list runs: look each id up.
    std::vector<int> ids;
    ids.reserve(m_listeners.size());
    for (KRUpdateListener* listener : m_listeners) {
        ids.push_back(listener->getListenerId());
    }
    for (int id : ids) {
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                     [id](KRUpdateListener* entry) { return entry->getListenerId() == id; });
        if (it != m_listeners.end()) {
            (*it)->update(dt);
        }
    }

    if (m_nodeState == kSwapping) {
        engine::Node* node = m_pendingNode;
        engine::Node* parent = m_pendingParent;
        m_pendingNode = nullptr;
        m_pendingParent = nullptr;
        if (node != nullptr) {
            if (parent != nullptr) {
                parent->removeAllChildrenWithCleanup(true);
                parent->addChild(node);
            }
            node->release();
        }
    }
    if (m_nodeState != kIdle) {
        m_nodeState = advance(m_nodeState);
    }

    if (m_nodeState == kIdle && m_sceneState != kIdle) {
        if (m_sceneState == kSwapping) {
            // Whatever was pending, or left pending by the removed dialogs' exit handlers,
            // answered a dialog of the old scene.
            takeEndDialogCallback();
            _removeAllChildren(this);
            takeEndDialogCallback();
            if (m_nextScene != nullptr) {
                _addNextScene();
            }
        }
        m_sceneState = advance(m_sceneState);
    }
}

}  // namespace kestro
