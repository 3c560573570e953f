// Runs the desktop edition (build/bin/kestro) as a separate process, the way a player or a
// tester starts it, with a data folder of its own, and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace kestro_test {

struct EditionOutcome {
    int status = -1;
    std::string output;  // standard output and standard error
};

// `arguments` are already quoted for the shell; the edition keeps its data under `home`.
inline EditionOutcome runEdition(const std::string& arguments, const std::string& home) {
    const std::string command = "XDG_DATA_HOME='" + home + "' '" + std::string(KESTRO_BINARY_DIR) +
                                "/bin/kestro' " + arguments + " 2>&1";
    EditionOutcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace kestro_test
