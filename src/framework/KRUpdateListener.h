#pragma once

namespace kestro {

// Per-frame interface of the manager singletons that are not nodes (game, user data, purchase,
// sound, offer wall). A listener registers with KRSceneManager::registerUpdateListener, which
// assigns its id, and is then called once per frame, in registration order, from the scene
// manager's own per-frame update (after the ordinary node updates). Listeners are not owned:
// each one unregisters itself before it goes. Main thread only.
class KRUpdateListener {
public:
    // One frame of `dt` seconds.
    virtual void update(float dt) = 0;
    virtual void setListenerId(int id) { m_listenerId = id; }
    virtual int getListenerId() { return m_listenerId; }

protected:
    KRUpdateListener() = default;
    ~KRUpdateListener() = default;

private:
    int m_listenerId = -1;
};

}  // namespace kestro
