#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The studio's tool for our encrypted SQLite files. The key never comes from the command line
// (it would show in process lists and shell history): it is read from an environment variable
// or from a file.
namespace dbtool {

// Runs one command line (without the program name). Returns the exit status: 0 success, 1 the
// command failed (a wrong key, a damaged file), 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dbtool
