/*
 * Gives a test its own folder on disk for the lifetime of an object, along with paths under two
 * build-defined roots and whole-file reads and writes of raw bytes.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kvlma::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvlma-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy; afterwards the buffer holds the real folder name.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create a temp folder");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing filesystem_error, which would end
    // the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path fixturePath(const std::string& relative) {
    return std::filesystem::path(KVLMA_FIXTURES_DIR) / relative;
}

std::filesystem::path sourcePath(const std::string& relative) {
    return std::filesystem::path(KVLMA_SOURCE_DIR) / relative;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // A bare file name has an empty parent path, so there is no folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out << bytes;
}

}  // namespace kvlma::test
