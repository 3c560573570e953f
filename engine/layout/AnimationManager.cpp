/*
 * Plays a layout's timelines by writing interpolated values into nodes. Tracks hold each node's
 * keyframes and base values; starting a timeline turns them into a flat list of active properties
 * with their present values. update then advances the clock, applies values, fires due callbacks
 * and sounds and, once the duration has passed, completes and perhaps chains. Handlers may start
 * or stop timelines midway, so m_runCount changes with each start or stop and tells their caller
 * to give up its frame. A run keeps pointers into the sequences and keyframe lists, so these must
 * stay unchanged while it lasts.
 */
#include "engine/layout/AnimationManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/layout/AnimationManagerDelegate.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutUnits_internal.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/TimelineEasing_internal.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Visibility and sprite frames switch; everything else is interpolated.
bool isDiscrete(PropertyType type) {
    return type == PropertyType::Check || type == PropertyType::SpriteFrame;
}

// Mixes one channel and drops the fraction: from 255 to 0 at 0.5 gives 127.5, stored as 127. The
// clamp keeps the result a valid channel if progress leaves the range 0 to 1.
int64_t lerpChannel(int64_t from, int64_t to, float progress) {
    float value = static_cast<float>(from) + static_cast<float>(to - from) * progress;
    return static_cast<int64_t>(std::clamp(value, 0.0f, 255.0f));
}

// Both values are absolute and of the same type.
PropertyValue interpolate(const PropertyValue& from, const PropertyValue& to, float progress) {
    if (isDiscrete(to.type)) {
        return progress < 1.0f ? from : to;
    }
    PropertyValue value = to;
    switch (to.type) {
        case PropertyType::Byte:
            value.ints[0] = lerpChannel(from.ints[0], to.ints[0], progress);
            break;
        case PropertyType::Color3:
            for (size_t i = 0; i < 3; ++i) {
                value.ints[i] = lerpChannel(from.ints[i], to.ints[i], progress);
            }
            break;
        default:
            for (size_t i = 0; i < 2; ++i) {
                value.floats[i] = from.floats[i] + (to.floats[i] - from.floats[i]) * progress;
            }
            break;
    }
    return value;
}

}  // namespace

AnimationManager* AnimationManager::create() {
    return autoreleased(new (std::nothrow) AnimationManager());
}

AnimationManager::~AnimationManager() {
    // The scheduled lambda captures this, so it has to go before the object does.
    unscheduleUpdate();
    for (Track& track : m_tracks) {
        if (track.retained) {
            track.node->release();
        }
    }
}

void AnimationManager::setRootNode(Node* root) {
    m_root = root;
    // The root owns this manager, so a reference back to it would form a cycle that keeps both
    // alive. A track added before its node became the root holds such a reference, which is given
    // up here.
    for (Track& track : m_tracks) {
        if (track.node == root && track.retained) {
            track.retained = false;
            root->release();
        }
    }
}

AnimationManager::Track* AnimationManager::findTrack(const Node* node) {
    for (Track& track : m_tracks) {
        if (track.node == node) {
            return &track;
        }
    }
    return nullptr;
}

bool AnimationManager::hasNode(const Node* node) const {
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [node](const Track& track) { return track.node == node; });
}

void AnimationManager::addNode(Node* node, const std::vector<NodeTimeline>& timelines) {
    Track* track = findTrack(node);
    // A node seen again reuses its track, and new keyframes are appended to those it has for the
    // same timeline. emplace_back can move the tracks, so a pointer from findTrack must not be
    // kept across this call.
    if (!track) {
        track = &m_tracks.emplace_back();
        track->node = node;
        track->retained = node != m_root;
        if (track->retained) {
            node->retain();
        }
    }
    for (const NodeTimeline& timeline : timelines) {
        std::vector<AnimatedProperty>& properties = track->sequences[timeline.sequenceId];
        properties.insert(properties.end(), timeline.properties.begin(), timeline.properties.end());
    }
}

void AnimationManager::setBaseValue(Node* node, const std::string& name, const PropertyValue& value) {
    if (Track* track = findTrack(node)) {
        track->baseValues[name] = value;
    }
}

void AnimationManager::moveNode(Node* from, Node* to) {
    Track* track = findTrack(from);
    if (!track || from == to) {
        return;
    }
    // `to` is retained before `from` is released, so it survives even if `from` held its last
    // reference. The track keeps its index, so active properties follow the new node.
    bool retain = to != m_root;
    if (retain) {
        to->retain();
    }
    if (track->retained) {
        from->release();
    }
    track->node = to;
    track->retained = retain;
}

void AnimationManager::setCallbackHandler(int64_t sequenceId, size_t index, CallFuncHandler handler) {
    m_callbackHandlers[{sequenceId, index}] = std::move(handler);
}

const Timeline* AnimationManager::findSequence(int64_t sequenceId) const {
    for (const Timeline& timeline : m_sequences) {
        if (timeline.sequenceId == sequenceId) {
            return &timeline;
        }
    }
    return nullptr;
}

int64_t AnimationManager::getSequenceId(const std::string& name) const {
    for (const Timeline& timeline : m_sequences) {
        if (timeline.name == name) {
            return timeline.sequenceId;
        }
    }
    return -1;
}

std::string AnimationManager::getRunningSequenceName() const {
    return m_running ? m_running->name : "";
}

void AnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

void AnimationManager::runAnimationsForSequenceNamedTweenDuration(const std::string& name,
                                                                  float tweenDuration) {
    int64_t id = getSequenceId(name);
    if (id < 0) {
        logError("layout", "no timeline is named \"%s\"", name.c_str());
        return;
    }
    runAnimationsForSequenceIdTweenDuration(id, tweenDuration);
}

void AnimationManager::runAnimationsForSequenceIdTweenDuration(int64_t sequenceId, float tweenDuration) {
    const Timeline* sequence = findSequence(sequenceId);
    if (!sequence) {
        logError("layout", "no timeline has the id %lld", static_cast<long long>(sequenceId));
        return;
    }
    ++m_runCount;
    m_running = sequence;
    m_elapsed = 0.0;
    m_tween = tweenDuration > 0.0f ? tweenDuration : 0.0f;
    m_nextCallback = 0;
    m_nextSound = 0;
    m_active.clear();
    // For each track, lists the animated properties, then the base values this timeline leaves
    // alone. If a node has base values for position and opacity and the timeline animates
    // position, opacity goes back to its base. Tracks are stored by index because m_tracks may
    // grow.
    for (size_t index = 0; index < m_tracks.size(); ++index) {
        const Track& track = m_tracks[index];
        std::set<std::string> animatedHere;
        auto found = track.sequences.find(sequenceId);
        if (found != track.sequences.end()) {
            for (const AnimatedProperty& animated : found->second) {
                animatedHere.insert(animated.name);
                m_active.push_back(
                    {index, animated.name, &animated, currentValue(track, animated.name, animated.type)});
            }
        }
        for (const auto& [name, base] : track.baseValues) {
            if (!animatedHere.count(name)) {
                m_active.push_back({index, name, nullptr, currentValue(track, name, base.type)});
            }
        }
    }
    // Shows the starting state without waiting for the scheduler. Callback and sound keyframes at
    // time 0 still wait for the first update.
    applyFrame(0.0);
    scheduleUpdate();
}

void AnimationManager::stopAnimations() {
    m_running = nullptr;
    m_active.clear();
    ++m_runCount;
    unscheduleUpdate();
}

// Turns layout units into node values. The unit comes from the base value's ints[0], not from the
// keyframe, and is 0 without a base value. The conversion is repeated as frames are applied, so a
// position follows a container that changes size during the run.
PropertyValue AnimationManager::toAbsolute(const Track& track, const std::string& name,
                                           const PropertyValue& value) const {
    auto base = track.baseValues.find(name);
    int64_t unit = base != track.baseValues.end() ? base->second.ints[0] : 0;
    PropertyValue absolute = value;
    if (value.type == PropertyType::Position) {
        const Node* parent = track.node->getParent();
        Size container = track.node == m_root || !parent ? m_rootContainerSize : parent->getContentSize();
        Vec2 position =
            LayoutUnits::position(value.floats[0], value.floats[1], unit, container, m_resolutionScale);
        absolute.floats[0] = position.x;
        absolute.floats[1] = position.y;
        absolute.ints[0] = 0;
    } else if (value.type == PropertyType::ScaleLock) {
        absolute.floats[0] = LayoutUnits::scale(value.floats[0], unit, m_resolutionScale);
        absolute.floats[1] = LayoutUnits::scale(value.floats[1], unit, m_resolutionScale);
        absolute.ints[0] = 0;
    }
    return absolute;
}

PropertyValue AnimationManager::currentValue(const Track& track, const std::string& name,
                                             PropertyType type) const {
    PropertyValue value;
    value.type = type;
    const Node* node = track.node;
    if (name == "position") {
        value.floats[0] = node->getPositionX();
        value.floats[1] = node->getPositionY();
    } else if (name == "scale") {
        value.floats[0] = node->getScaleX();
        value.floats[1] = node->getScaleY();
    } else if (name == "rotation") {
        value.floats[0] = node->getRotation();
    } else if (name == "skew") {
        value.floats[0] = node->getSkewX();
        value.floats[1] = node->getSkewY();
    } else if (name == "opacity") {
        value.ints[0] = node->getOpacity();
    } else if (name == "color") {
        value.ints[0] = node->getColor().r;
        value.ints[1] = node->getColor().g;
        value.ints[2] = node->getColor().b;
    } else if (name == "visible") {
        value.ints[0] = node->isVisible() ? 1 : 0;
    }
    return value;
}

// Elapsed time covers the tween first, and keyframe time starts when it ends. With a tween of 0.5,
// elapsed 0.25 is halfway from the starting value to the first keyframe, and elapsed 0.75 is
// keyframe time 0.25. Without a tween, progress is 1 at once, which also avoids a division by
// zero.
PropertyValue AnimationManager::valueAt(const Track& track, const ActiveProperty& active,
                                        double elapsed) const {
    float tweenProgress = m_tween > 0.0f ? static_cast<float>(std::min(1.0, elapsed / m_tween)) : 1.0f;
    if (!active.animated) {
        PropertyValue base = toAbsolute(track, active.name, track.baseValues.at(active.name));
        return interpolate(active.from, base, tweenProgress);
    }
    const std::vector<Keyframe>& keyframes = active.animated->keyframes;
    if (keyframes.empty()) {
        auto base = track.baseValues.find(active.name);
        return base != track.baseValues.end() ? toAbsolute(track, active.name, base->second) : active.from;
    }
    double time = elapsed - m_tween;
    if (time < 0.0) {
        return interpolate(active.from, toAbsolute(track, active.name, keyframes.front().value),
                           tweenProgress);
    }
    if (time <= keyframes.front().time) {
        return toAbsolute(track, active.name, keyframes.front().value);
    }
    if (time >= keyframes.back().time) {
        return toAbsolute(track, active.name, keyframes.back().value);
    }
    // Finds the last keyframe at or before `time`: with keyframes at 0, 1 and 2, time 1.5 gives
    // segment 1 and a progress of 0.5. The check against the last keyframe above guarantees a next
    // one, and `<=` steps past equal times, so the division below has a positive span.
    size_t segment = 0;
    while (segment + 1 < keyframes.size() && keyframes[segment + 1].time <= time) {
        ++segment;
    }
    const Keyframe& start = keyframes[segment];
    const Keyframe& end = keyframes[segment + 1];
    PropertyValue from = toAbsolute(track, active.name, start.value);
    if (isDiscrete(start.value.type) || start.easing == Easing::Instant) {
        return from;
    }
    float progress = static_cast<float>((time - start.time) / (end.time - start.time));
    float eased = TimelineEasing::apply(start.easing, start.easingOption, progress);
    return interpolate(from, toAbsolute(track, active.name, end.value), eased);
}

void AnimationManager::applyFrame(double elapsed) {
    double time = elapsed - m_tween;
    for (ActiveProperty& active : m_active) {
        if (active.finished) {
            continue;
        }
        const Track& track = m_tracks[active.track];
        // The value is written before finished is updated, so the frame that passes the last
        // keyframe still sets that keyframe's exact value.
        NodeLoader::applyAnimatedValue(track.node, active.name, valueAt(track, active, elapsed));
        // Once a property has shown its last value the manager leaves it to the game.
        if (!active.animated || active.animated->keyframes.empty()) {
            active.finished = elapsed >= m_tween;
        } else {
            active.finished = time >= active.animated->keyframes.back().time;
        }
    }
}

// Fires what is due up to `time` and returns false when a handler started or stopped a timeline.
// Each cursor stops at the first keyframe not yet due, so both lists must be sorted by time. A
// long frame can fire several, callbacks before sounds.
bool AnimationManager::fireKeyframes(double time, uint64_t run) {
    const int64_t sequenceId = m_running->sequenceId;
    while (m_running && m_nextCallback < m_running->callbacks.size() &&
           m_running->callbacks[m_nextCallback].time <= time) {
        auto handler = m_callbackHandlers.find({sequenceId, m_nextCallback++});
        if (handler != m_callbackHandlers.end() && handler->second) {
            CallFuncHandler call = handler->second;  // the handler may replace the table entry
            call(m_root);
            if (m_runCount != run) {
                return false;
            }
        }
    }
    while (m_running && m_nextSound < m_running->sounds.size() &&
           m_running->sounds[m_nextSound].time <= time) {
        SoundKeyframe sound = m_running->sounds[m_nextSound++];
        if (m_soundHandler) {
            SoundHandler play = m_soundHandler;
            play(sound);
            if (m_runCount != run) {
                return false;
            }
        } else if (LayoutReader::isResourcePath(sound.file)) {
            AudioEngine::getInstance()->playEffect(sound.file, false, sound.pitch, sound.pan, sound.gain);
        }
    }
    return true;
}

void AnimationManager::update(float dt) {
    if (!m_running || !m_root || !m_root->isRunning()) {
        return;  // time stands still while the document is off stage
    }
    // A handler or the delegate may drop the last reference to the document (and so to this
    // manager); keep it alive until this frame's work is done.
    retain();
    uint64_t run = m_runCount;
    m_elapsed += dt;
    double time = m_elapsed - m_tween;
    applyFrame(m_elapsed);
    // Values are applied first, so handlers see this frame's state. During the tween `time` is
    // negative and nothing fires. The run check comes before the duration is read because a
    // handler that called stopAnimations leaves m_running null.
    if (time >= 0.0 && fireKeyframes(time, run) && m_runCount == run && time >= m_running->duration) {
        complete();
    }
    release();
}

// The name and chained id are copied because m_running is cleared before chaining. Time past the
// duration is dropped: if a duration of 1 ends at 1.02, the chained timeline still starts at 0.
void AnimationManager::complete() {
    std::string name = m_running->name;
    int64_t chained = m_running->chainedSequenceId;
    m_lastCompletedSequenceName = name;
    m_running = nullptr;
    m_active.clear();
    if (chained != -1) {
        runAnimationsForSequenceIdTweenDuration(chained, 0.0f);
    }
    // Still null when nothing was chained or the chained id is unknown; otherwise the update stays
    // scheduled for the new run.
    if (!m_running) {
        unscheduleUpdate();
    }
    if (m_delegate) {
        m_delegate->completedAnimationSequenceNamed(name);
    }
    if (m_completedCallback) {
        // A copy is called, since the callback may replace m_completedCallback while it runs.
        std::function<void()> callback = m_completedCallback;
        callback();
    }
}

void AnimationManager::scheduleUpdate() {
    if (!m_scheduled) {
        Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, [this](float dt) { update(dt); });
        m_scheduled = true;
    }
}

void AnimationManager::unscheduleUpdate() {
    if (m_scheduled) {
        // The director may be gone by the time a manager is destroyed; the flag is cleared either
        // way.
        if (Director* director = Director::getInstanceIfExists()) {
            director->getScheduler()->unscheduleUpdate(this);
        }
        m_scheduled = false;
    }
}

}  // namespace engine
