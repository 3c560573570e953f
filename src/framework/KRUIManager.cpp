/*
 * Keeps the layer tree for screens and dialogs and runs each dialog from opening to removal.
 * beginDialog puts the node on top, slides the single guard beneath it and starts the opening
 * animation. endDialog stores the callback and runs an action on the dialog whose last step,
 * _endDialog, removes it, points the guard at the next dialog down and then runs the callback.
 * Stacking is read from the children's z-orders and tags each time, not from a separate list, so
 * those values must stay consistent. The back key enters through a listener that reaches the
 * manager by s_pInstance.
 */
#include "framework/KRUIManager.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/actions/ActionEase.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "framework/KRResourceManager.h"
#include "framework/KRTouchProtect.h"

namespace kestro {

namespace {

// The dialog opens oversized at 1.45 and springs to its final scale, starting partly visible at
// opacity 96 of 255. The fade finishes 0.2 seconds before the scaling does.
constexpr float kOpenStartScale = 1.45f;
constexpr uint8_t kOpenStartOpacity = 96;
constexpr float kOpenScaleSeconds = 0.45f;
constexpr float kOpenElasticPeriod = 0.4f;
constexpr float kOpenFadeSeconds = 0.25f;
constexpr float kCloseScale = 0.8f;
constexpr float kCloseSeconds = 0.1f;
// A close without animation still waits for the next frame, outside the caller's call stack.
constexpr float kNextFrameSeconds = 0.001f;
// Heard before every scene-graph listener, so that a dialog the back key closes is not also
// acted on by the screen beneath it.
constexpr int kBackKeyPriority = -1;

// The back button of `owner`: a visible, active button with its id that reports to `owner`
// (a nested part's button with the same id belongs to that part).
KRButton* findBackButton(engine::Node* node, KRNode* owner, int id) {
    if (auto* button = dynamic_cast<KRButton*>(node)) {
        if (button->getButtonId() == id &&
            button->getListener() == dynamic_cast<KRButton::Listener*>(owner) && button->isActive() &&
            button->isRecursiveVisible()) {
            return button;
        }
    }
    // Depth first, in child order, so the first match wins. A button that failed the test above
    // has its own children searched as well.
    for (engine::Node* child : node->getChildren()) {
        if (KRButton* found = findBackButton(child, owner, id)) {
            return found;
        }
    }
    return nullptr;
}

// Taps the back button of `node`; false when it has none that can be tapped now.
bool tapBackButton(KRNode* node) {
    const int id = node->getBackButtonId();
    // An id of 0 means the node names no back button, so the tree is not searched.
    KRButton* button = id != 0 ? findBackButton(node, node, id) : nullptr;
    if (button == nullptr) {
        return false;
    }
    engine::RefPtr<KRNode> keep(node);  // the tap may take the node off the stage
    button->tap(nullptr);
    return true;
}

}  // namespace

KRUIManager* KRUIManager::s_pInstance = nullptr;

bool KRUIManager::create(engine::Node* parent) {
    // A further call keeps the existing instance and ignores its own parent argument.
    if (s_pInstance != nullptr) {
        return true;
    }
    auto* manager = new (std::nothrow) KRUIManager();
    if (manager == nullptr) {
        return false;
    }
    if (!manager->_init(parent)) {
        delete manager;
        return false;
    }
    s_pInstance = manager;
    return true;
}

void KRUIManager::destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

bool KRUIManager::_init(engine::Node* parent) {
    m_uiRoot = engine::Node::create();
    m_gameLayer = engine::Layer::create();
    m_dialogLayer = engine::Layer::create();
    if (m_uiRoot == nullptr || m_gameLayer == nullptr || m_dialogLayer == nullptr) {
        return false;
    }
    // The manager holds its own reference to each of the three, given back in the destructor, so
    // its pointers stay valid even when the root is taken out of its parent.
    m_uiRoot->retain();
    m_gameLayer->retain();
    m_dialogLayer->retain();
    // The constant does not fit a signed int and turns negative in this cast; code that looks for
    // the tag has to compare the converted value.
    const int tag = static_cast<int>(kContainerTag);
    m_uiRoot->addChild(m_gameLayer, 1, tag);
    m_uiRoot->addChild(m_dialogLayer, 3, tag);
    if (parent != nullptr) {
        parent->addChild(m_uiRoot, 1, tag);
    }
    _listenToBackKey();
    return true;
}

void KRUIManager::_listenToBackKey() {
    m_keyListener.reset(engine::EventListenerKeyboard::create());
    if (!m_keyListener) {
        return;
    }
    // Nothing is captured: the manager is looked up at each key press, so a key heard after
    // destroy finds null instead of a deleted object.
    m_keyListener->onKeyPressed = [](engine::EventKeyboard::KeyCode code, engine::Event* event) {
        if (code == engine::EventKeyboard::KeyCode::Escape && s_pInstance != nullptr &&
            s_pInstance->pressBackKey()) {
            event->stopPropagation();
        }
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        m_keyListener.get(), kBackKeyPriority);
}

KRUIManager::~KRUIManager() {
    if (m_keyListener) {
        // Asks only for a director that already exists, so that a late teardown does not bring a
        // new one to life.
        if (engine::Director* director = engine::Director::getInstanceIfExists()) {
            director->getEventDispatcher()->removeEventListener(m_keyListener.get());
        }
    }
    if (m_uiRoot == nullptr) {
        return;
    }
    if (m_uiRoot->getParent() != nullptr) {
        m_uiRoot->removeFromParent();
    }
    m_dialogLayer->release();
    m_gameLayer->release();
    m_uiRoot->release();
}

KRTouchProtect* KRUIManager::_getGuard() const {
    return dynamic_cast<KRTouchProtect*>(m_dialogLayer->getChildByTag(kGuardTag));
}

bool KRUIManager::pressBackKey() {
    engine::Node* top = nullptr;
    // Every child except the guard counts here, whatever its tag, while _endDialog considers only
    // children tagged as dialogs. A topmost child that is no KRNode therefore blocks the key from
    // what lies beneath it.
    for (engine::Node* child : m_dialogLayer->getChildren()) {
        // Children are in drawing order: the last of the highest z-order is on top.
        if (child->getTag() != kGuardTag &&
            (top == nullptr || child->getLocalZOrder() >= top->getLocalZOrder())) {
            top = child;
        }
    }
    if (top != nullptr) {
        auto* dialog = dynamic_cast<KRNode*>(top);
        if (dialog == nullptr || dialog->isLocked()) {
            return false;
        }
        if (tapBackButton(dialog)) {
            return true;
        }
        KRTouchProtect* guard = _getGuard();
        // The guard forgets its dialog as soon as a close starts, so another press during the
        // closing animation fails this comparison.
        return guard != nullptr && guard->getRelationalNode() == dialog && guard->closeRelationalNode();
    }
    const auto& screens = m_gameLayer->getChildren();
    // The last child is taken as the current screen; the empty test comes first because back() on
    // an empty list is undefined.
    auto* screen = screens.empty() ? nullptr : dynamic_cast<KRNode*>(screens.back());
    return screen != nullptr && !screen->isLocked() && tapBackButton(screen);
}

void KRUIManager::beginDialog(KRNode* node) {
    if (node == nullptr) {
        return;
    }
    // The guard is counted too. In an empty layer the first dialog gets z-order 2 and the guard 1;
    // a second dialog then gets 4 and the guard moves up to 3, between the two. The step of 2 is
    // what leaves that gap.
    int highest = 0;
    for (engine::Node* child : m_dialogLayer->getChildren()) {
        highest = std::max(highest, child->getLocalZOrder());
    }
    // Added before the guard is attached, because setRelatioinalNode derives the guard's z-order
    // from the one given here.
    m_dialogLayer->addChild(node, highest + 2, kDialogTag);

    KRTouchProtect* guard = _getGuard();
    if (guard == nullptr) {
        guard = KRTouchProtect::create();
        if (guard != nullptr) {
            m_dialogLayer->addChild(guard, highest + 1, kGuardTag);
        }
    }
    if (guard != nullptr) {
        guard->setRelatioinalNode(node);
    }

    if (node->getOpenAnimationType() == 1) {
        // The starting look is set at once, not by the action, so the dialog is not drawn at full
        // size first. The animation ends at scale 1, whatever scale the layout had given the node.
        node->setScale(kOpenStartScale);
        node->setOpacity(kOpenStartOpacity);
        node->runAction(
            engine::Spawn::create({engine::EaseElasticOut::create(
                                       engine::ScaleTo::create(kOpenScaleSeconds, 1.0f), kOpenElasticPeriod),
                                   engine::FadeIn::create(kOpenFadeSeconds)}));
    }
}

KRNode* KRUIManager::beginDialog(const char* name) {
    return beginDialog(name, nullptr);
}

KRNode* KRUIManager::beginDialog(const char* name, const std::function<void()>& endFunction) {
    KRResourceManager* resources = KRResourceManager::s_pInstance;
    engine::Node* root = resources != nullptr
                             ? resources->createNodeFromResource(name, KRResourceManager::kLayoutDirectory)
                             : nullptr;
    auto* node = dynamic_cast<KRNode*>(root);
    if (node == nullptr) {
        // A line is logged here only when something was built but has the wrong class; a null root
        // returns without one.
        if (root != nullptr) {
            const std::string area =
                std::string("layout ") + KRResourceManager::kLayoutDirectory + (name != nullptr ? name : "");
            engine::logError(area.c_str(), "root is not a layout class, dialog not shown");
        }
        return nullptr;
    }
    // Registered before the dialog goes on stage, so it is in place however early the dialog
    // leaves again.
    if (endFunction) {
        node->addEndFunc(endFunction);
    }
    beginDialog(node);
    return node;
}

void KRUIManager::replaceDialog(KRNode* node, const char* name) {
    // Copied into a string because the lambda runs only after the close has finished, when the
    // caller's pointer may no longer be valid.
    const std::string layout = name != nullptr ? name : "";
    endDialog(node, [this, layout]() { beginDialog(layout.c_str()); });
}

void KRUIManager::endDialog(KRNode* node, const std::function<void()>& callback) {
    // Stored before the null check, and an empty callback overwrites a pending one as well.
    m_endDialogCallback = callback;
    if (node == nullptr) {
        return;
    }
    engine::FiniteTimeAction* first = nullptr;
    if (node->getCloseAnimationType() == 1) {
        first = engine::Spawn::create(
            {engine::EaseBackOut::create(engine::ScaleTo::create(kCloseSeconds, kCloseScale)),
             engine::FadeTo::create(kCloseSeconds, 0)});
    } else {
        first = engine::DelayTime::create(kNextFrameSeconds);
    }
    // Both kinds of close end in the same step, 0.1 seconds later with the animation or about a
    // frame later without it. The dialog runs the action itself, so it has to remain on stage
    // until then.
    node->runAction(
        engine::Sequence::create({first, engine::CallFunc::create([this, node]() { _endDialog(node); })}));
}

std::function<void()> KRUIManager::takeEndDialogCallback() {
    std::function<void()> callback = std::move(m_endDialogCallback);
    // A moved-from std::function is left in an unspecified state; the assignment makes it reliably
    // empty.
    m_endDialogCallback = nullptr;
    return callback;
}

void KRUIManager::_endDialog(KRNode* node) {
    // This runs inside the node's own action: keep the node alive until the frame is over.
    node->retain();
    node->autorelease();
    node->removeFromParent();

    KRNode* top = nullptr;
    for (engine::Node* child : m_dialogLayer->getChildren()) {
        if (child->getTag() != kDialogTag) {
            continue;
        }
        // Children are in drawing order, so the last one of the highest z-order wins.
        if (top == nullptr || child->getLocalZOrder() >= top->getLocalZOrder()) {
            if (auto* dialog = dynamic_cast<KRNode*>(child)) {
                top = dialog;
            }
        }
    }
    // With no dialog left the guard must go, since it would go on stopping the touches meant for
    // the screen below. The loop removes every child with the guard tag, not just the first.
    if (top == nullptr) {
        while (engine::Node* guard = m_dialogLayer->getChildByTag(kGuardTag)) {
            guard->removeFromParent();
        }
    } else if (KRTouchProtect* guard = _getGuard()) {
        // With dialogs at 2 and 4 and the guard at 3, closing the upper one brings the guard down
        // to 1, beneath the dialog that is now on top.
        guard->setRelatioinalNode(top);
    }

    // Runs last, when the stack is already settled. A callback from replaceDialog that follows the
    // close of the only dialog thus finds an empty layer, and the new dialog starts again at
    // z-order 2 with a new guard.
    if (m_endDialogCallback) {
        // The callback may end another dialog, which sets a new pending callback.
        const std::function<void()> callback = std::move(m_endDialogCallback);
        m_endDialogCallback = nullptr;
        callback();
    }
}

}  // namespace kestro
