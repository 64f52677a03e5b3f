#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kvlma::test {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing separator, as the engine's writable folder is given.
    std::string withSlash() const { return path_.string() + "/"; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A test fixture with a fresh temp folder per test.
class TempDirTest : public testing::Test {
protected:
    const std::filesystem::path& tempPath() const { return temp_.path(); }
    std::string tempDir() const { return temp_.withSlash(); }

private:
    TempDir temp_;
};

// Files under tests/fixtures/ and the project's source tree.
std::filesystem::path fixturePath(const std::string& relative);
std::filesystem::path sourcePath(const std::string& relative);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kvlma::test
