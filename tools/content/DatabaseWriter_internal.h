// Writing the shipped databases from the checked content.
#pragma once

#include "ContentModel.h"
#include "Diagnostics.h"

#include <string>
#include <vector>

namespace content {

struct DatabaseSet {
    bool stories = false;   // main.db and en.db
    bool messages = false;  // i18n.db
};

// Writes the databases of `set` into `outputDir` (created when missing), each first as a
// temporary file there and all renamed over their final names once every one is complete and
// reads back. On failure no final file is touched, the temporaries are removed and false is
// returned with an error. `written` receives the final paths.
bool writeDatabases(const Content& content, const DatabaseSet& set, const std::string& outputDir,
                    Diagnostics& diagnostics, std::vector<std::string>& written);

}  // namespace content
