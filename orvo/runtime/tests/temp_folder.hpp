#pragma once

// Test and benchmark support: a temporary folder and small file helpers. Header only and
// free of the test framework, so that benchmarks use the same folder as the tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace orvo::testing {

// A fresh folder removed with everything in it at the end of the test, also when the test
// took the permissions away from folders inside it. It lies in $TEST_TMPDIR when that is
// set, else in the system's temporary folder; the path is empty when none could be made.
class TempFolder {
public:
    TempFolder()
    {
        const char* test_tmpdir = std::getenv("TEST_TMPDIR");
        std::error_code ignored;
        const std::filesystem::path base = test_tmpdir != nullptr && *test_tmpdir != '\0'
            ? std::filesystem::path(test_tmpdir)
            : std::filesystem::temp_directory_path(ignored);
        std::string pattern = (base / "orvo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        if (path_.empty()) {
            return;
        }
        open_for_removal(path_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    // Gives the owner every permission on the folder and the folders inside it (not
    // following links), so that removing the tree cannot fail on one a test closed.
    static void open_for_removal(const std::filesystem::path& folder)
    {
        std::error_code error;
        std::filesystem::permissions(
            folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
        std::filesystem::directory_iterator entry(folder, error);
        for (const std::filesystem::directory_iterator end; !error && entry != end; entry.increment(error)) {
            std::error_code kind_error;
            if (entry->symlink_status(kind_error).type() == std::filesystem::file_type::directory) {
                open_for_removal(entry->path());
            }
        }
    }

    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the file whole, making the folders it lies in first.
inline void write_file(const std::filesystem::path& path, const std::string& content)
{
    if (path.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace orvo::testing
