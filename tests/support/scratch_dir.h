// ScratchDir: a fresh folder for one test, named after the test and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mosaikon::testing {

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The names in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::filesystem::path path;
};

// A file's bytes; empty when it cannot be read.
inline std::string FileContent(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A test whose files live in a scratch folder of its own: In gives a file's path there, Bytes
// the file's bytes.
class ScratchTest : public ::testing::Test {
  protected:
    explicit ScratchTest(const std::string& prefix) : scratch(prefix) {}
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    std::string Bytes(const std::string& name) const { return FileContent(scratch.path / name); }

    ScratchDir scratch;
};

}  // namespace mosaikon::testing
