// src/story: the story engine: the story and character records, the story state with its page
// progression (GameManager), the story player and its screens. Builds on src/data for master
// data, user data and saves, and on the engine for drawing.
#pragma once

#include "data/SingletonLifecycle.h"

// The story state: which story and page is current and the reader's settings. So far it holds
// whether a translation ships with the application, which start-up decides once. Singleton;
// main thread only.
class GameManager {
public:
    // Creates the instance (nothing happens when it exists). Always succeeds.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static GameManager* getInstance() { return s_pInstance; }

    // True when the English master database ships with the application (false at creation).
    bool isTransAvailable() const { return m_transAvailable; }
    void setTransAvailable(bool available) { m_transAvailable = available; }

private:
    friend class SingletonLifecycle<GameManager>;

    GameManager();
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    static GameManager* s_pInstance;

    bool m_transAvailable;
};
