#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/layout/LayoutDocument.h"
#include "engine/layout/SelectorResolver.h"
#include "engine/math/Size.h"

namespace engine {

class AnimationManagerDelegate;
class Node;

// Runs the timelines of one layout document. The reader makes one per document (the top file
// and each sub-layout), fills it while it builds the nodes and stores it as the user object of
// the document's root, which holds the only reference; getting it back is
// `static_cast<AnimationManager*>(root->getUserObject())`.
//
// Running a timeline sets every property it animates to its first keyframe at once (or tweens
// there over the tween duration), resets properties that other timelines animate to their base
// values (the values the layout gives them), and from then on moves time forward by each frame's
// delta while the document root is on stage, so that with fixed frame deltas a property reaches
// keyframe k's value exactly when the elapsed time reaches keyframe k's time. Between two
// keyframes the value follows the easing of the first one; instant easing holds the first value
// until the second keyframe's time, and visibility and sprite frames always switch at keyframe
// times. Callback keyframes call their resolved handlers when their time is reached; sound
// keyframes go to the sound handler, or else play as effects through the audio engine (files
// outside the resource folder are skipped). When the timeline's duration has passed, the manager records
// its name as the last completed one, starts the chained timeline (if any), then tells the
// delegate, then calls the completion callback.
//
// The manager holds a reference to every node with keyframes except the root, which owns it.
// Main thread only.
class AnimationManager : public Ref {
public:
    using SoundHandler = std::function<void(const SoundKeyframe& sound)>;

    // A new autoreleased manager, or nullptr when memory is short.
    static AnimationManager* create();

    // --- Filled by the reader -------------------------------------------------------------------
    // The document root (not retained, also when it has keyframes: it owns the manager) and its
    // container (the parent size given to the reader).
    void setRootNode(Node* root);
    Node* getRootNode() const { return m_root; }
    void setRootContainerSize(const Size& size) { m_rootContainerSize = size; }
    const Size& getRootContainerSize() const { return m_rootContainerSize; }
    void setResolutionScale(float scale) { m_resolutionScale = scale; }
    void setSequences(std::vector<Timeline> sequences) { m_sequences = std::move(sequences); }
    const std::vector<Timeline>& getSequences() const { return m_sequences; }
    void setAutoPlaySequenceId(int64_t id) { m_autoPlaySequenceId = id; }
    int64_t getAutoPlaySequenceId() const { return m_autoPlaySequenceId; }
    // The keyframes of `node` (which the manager retains). Keyframes of types the manager cannot
    // apply are kept and ignored.
    void addNode(Node* node, const std::vector<NodeTimeline>& timelines);
    // The layout's value of an animated property, in the layout's units.
    void setBaseValue(Node* node, const std::string& name, const PropertyValue& value);
    // Hands everything recorded for `from` over to `to` (a sub-layout root replacing its
    // placeholder).
    void moveNode(Node* from, Node* to);
    bool hasNode(const Node* node) const;
    // The handler of callback keyframe `index` of timeline `sequenceId`.
    void setCallbackHandler(int64_t sequenceId, size_t index, CallFuncHandler handler);
    // Receives the sound keyframes of running timelines instead of the audio engine.
    void setSoundHandler(SoundHandler handler) { m_soundHandler = std::move(handler); }

    // --- Running --------------------------------------------------------------------------------
    // Starts the timeline with this name or id, replacing any running one. An unknown name or id
    // writes one line on standard error and changes nothing.
    void runAnimationsForSequenceNamed(const std::string& name);
    void runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tweenDuration);
    void runAnimationsForSequenceIdTweenDuration(int64_t sequenceId, float tweenDuration);
    // Stops the running timeline where it is, without completion.
    void stopAnimations();
    // The id of the timeline named `name`, or -1.
    int64_t getSequenceId(const std::string& name) const;
    // The running timeline's name, "" when none runs.
    std::string getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return m_lastCompletedSequenceName; }

    // Not owned; may be replaced or cleared at any time, also from its own notification.
    void setDelegate(AnimationManagerDelegate* delegate) { m_delegate = delegate; }
    AnimationManagerDelegate* getDelegate() const { return m_delegate; }
    // Called after the delegate each time a timeline completes; empty by default.
    void setAnimationCompletedCallback(std::function<void()> callback) {
        m_completedCallback = std::move(callback);
    }

    // One frame of `dt` seconds; the scheduler calls it while a timeline runs.
    void update(float dt);

protected:
    AnimationManager() = default;
    ~AnimationManager() override;

private:
    struct Track {
        Node* node = nullptr;
        bool retained = false;  // every node but the document root
        std::map<int64_t, std::vector<AnimatedProperty>> sequences;
        std::map<std::string, PropertyValue> baseValues;
    };
    // One property being driven by the running timeline (or reset to its base value).
    struct ActiveProperty {
        size_t track = 0;
        std::string name;
        const AnimatedProperty* animated = nullptr;  // nullptr: tween to the base value
        PropertyValue from;                          // absolute value when the run started
        bool finished = false;
    };

    Track* findTrack(const Node* node);
    const Timeline* findSequence(int64_t sequenceId) const;
    PropertyValue toAbsolute(const Track& track, const std::string& name, const PropertyValue& value) const;
    PropertyValue currentValue(const Track& track, const std::string& name, PropertyType type) const;
    PropertyValue valueAt(const Track& track, const ActiveProperty& active, double time) const;
    void applyFrame(double elapsed);
    bool fireKeyframes(double time, uint64_t run);
    void complete();
    void scheduleUpdate();
    void unscheduleUpdate();

    Node* m_root = nullptr;
    Size m_rootContainerSize;
    float m_resolutionScale = 1.0f;
    std::vector<Timeline> m_sequences;
    int64_t m_autoPlaySequenceId = -1;
    std::vector<Track> m_tracks;
    std::map<std::pair<int64_t, size_t>, CallFuncHandler> m_callbackHandlers;
    SoundHandler m_soundHandler;

    // The running timeline.
    const Timeline* m_running = nullptr;
    std::vector<ActiveProperty> m_active;
    double m_elapsed = 0.0;  // seconds since the run started, tween included; double so that
                             // n frames of dt reach n * dt without drifting below a keyframe
    float m_tween = 0.0f;
    size_t m_nextCallback = 0;
    size_t m_nextSound = 0;
    uint64_t m_runCount = 0;  // tells a handler's new run apart from the one that called it
    bool m_scheduled = false;

    std::string m_lastCompletedSequenceName;
    AnimationManagerDelegate* m_delegate = nullptr;
    std::function<void()> m_completedCallback;
};

}  // namespace engine
