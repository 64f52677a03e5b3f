#pragma once

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace apptest {

// What one run of the built kvlma printed and how it ended.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built kvlma with the arguments (shell words) in the folder, its output caught in files.
// The servers the test environment names (a closed port) are dropped: the runner serves its own.
inline RunResult runKvlma(const std::string& arguments, const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "stdout.txt";
    const std::filesystem::path err = folder / "stderr.txt";
    const std::string command = std::string("cd '") + folder.string() +
                                "' && env -u KVLMA_GAME_SERVER -u KVLMA_ASSET_SERVER '" + KVLMA_EXECUTABLE + "' " +
                                arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = kvlma::test::readFile(out);
    result.err = kvlma::test::readFile(err);
    return result;
}

}  // namespace apptest
