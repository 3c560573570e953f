// src/app: the application shell: start-up and the lifecycle of the game; the screens outside
// the story (title, main menu, settings and information) belong here too. Builds on every other
// game area; none of them includes it.
#pragma once

// The application delegate. So far it carries the step of launch that installs the shipped
// master databases.
class GameApplication {
public:
    // Copies the databases shipped in the package folder "tmp/" to the writable directory and
    // opens the copied "main.db" with its key as the current database. "en.db" is optional; its
    // presence makes a translation available in the story state (GameManager must exist).
    // "i18n.db" is optional. Every copy replaces the previous one atomically.
    //
    // Returns false, with one line on standard error and nothing written, when the package has
    // no (or an empty) "main.db" or when it cannot be written; an optional file that cannot be
    // written is reported and left out.
    bool copyShippedDatabases();
};
