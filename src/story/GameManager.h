// src/story: the story engine: the story and character records read from the master data and
// the story state (GameManager); the story player and its screens belong here too. Builds on
// src/data for master data, user data and saves, on src/framework for sounds and on the engine's
// storage (JSON rows) and render (the pictures of pages).
#pragma once

#include "data/SingletonLifecycle.h"

#include <string>

// The story state: which story and page is current and the reader's settings. So far it holds
// whether a translation ships with the application (decided once at start-up) and the reader's
// translation language. Singleton; main thread only.
class GameManager {
public:
    // Creates the instance (nothing happens when it exists); the language is read from the
    // setting "TRANS_LANG_KEY". Always succeeds.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static GameManager* getInstance() { return s_pInstance; }

    // True when the English master database ships with the application (false at creation).
    bool isTransAvailable() const { return m_transAvailable; }
    void setTransAvailable(bool available) { m_transAvailable = available; }

    // The translation language: 1 shows the primary text, 2 the translation (default 2).
    int getTransLang() const { return m_transLang; }
    // Sets the language and stores it under "TRANS_LANG_KEY".
    void setTransLang(int language);

    // `text` with every "[namae]" replaced by the player's first name, then every "[myouji]" by
    // the last name, then every "[name]" by the first name (empty names before the player's
    // status exists). The names are inserted as they stand.
    static std::string replaceNamePlaceholders(const std::string& text);

    // The menus' confirm ("se/ket.m4a") and cancel ("se/but.m4a") sounds, played once through
    // the sound manager; nothing happens before the sound manager exists.
    static void playConfirmSE();
    static void playCancelSE();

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

    int m_transLang;
    bool m_transAvailable;
};
