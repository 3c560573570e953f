#pragma once

#include "data/SingletonLifecycle.h"

class UserSaveData;

// The save slots, one per episode, each kept as JSON text in the key-value store under
// "USER_SAVE_DATA_" followed by the episode id. Holds no state. Singleton; main thread only.
class SaveManager {
public:
    // Creates the instance (nothing happens when it exists). Always succeeds.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static SaveManager* getInstance() { return s_pInstance; }

    // A new record of the episode's slot, owned by the caller; nullptr when there is no slot or
    // its text is not a JSON object (a damaged slot counts as none).
    UserSaveData* getUserSaveData(int episodeId) const;
    // True when the episode has a readable save record (nothing is handed to the caller).
    bool hasUserSaveData(int episodeId) const;
    // Replaces the slot of the record's episode with the record.
    void saveUserSaveData(const UserSaveData* save);

private:
    friend class SingletonLifecycle<SaveManager>;

    SaveManager();
    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    static SaveManager* s_pInstance;
};
