#pragma once

#include "data/SingletonLifecycle.h"

// The player's tutorial progress as bit flags (1: a name has been confirmed, 4: the choice
// explanation was shown, 8: the premium choice explanation was shown). Kept in memory only: the
// user data manager replaces the flags from the player's status, and the status carries them to
// the server and the local status record. Singleton; main thread only.
class TutorialManager {
public:
    // Creates the instance with no flag set (nothing happens when it exists). Always succeeds.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static TutorialManager* getInstance() { return s_pInstance; }

    // True when any bit of `mask` is set.
    bool isTutorial(int mask) const { return (m_flags & mask) != 0; }
    // Sets the bits of `mask` when `on`, clears them otherwise.
    void setTutorial(int mask, bool on);

    // The whole flag word, as the player's status stores it.
    int getFlags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }

private:
    friend class SingletonLifecycle<TutorialManager>;

    TutorialManager();
    ~TutorialManager();
    TutorialManager(const TutorialManager&) = delete;
    TutorialManager& operator=(const TutorialManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    static TutorialManager* s_pInstance;

    int m_flags;
};
