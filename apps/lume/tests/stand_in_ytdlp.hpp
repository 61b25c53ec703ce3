#pragma once

#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace lume_test {

// The stand-in yt-dlp program (tests/data/ytdlp/stand_in.py) first on PATH while the value
// lives, in a temporary folder of its own; ORVO_LUME_INVIDIOUS is cleared.
class StandInYtDlp {
public:
    StandInYtDlp()
    {
        namespace fs = std::filesystem;
        if (folder_.path().empty()) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        const fs::path data = fs::path(LUME_TEST_DATA_DIR) / "ytdlp";
        std::ifstream body(data / "stand_in.py", std::ios::binary);
        const fs::path program = folder_.path() / "yt-dlp";
        std::ofstream(program, std::ios::binary)
            << "#!/usr/bin/python3\nFIXTURES = \"" << data.string() << "\"\n"
            << std::string(std::istreambuf_iterator<char>(body), {});
        fs::permissions(program, fs::perms(0755));
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (folder_.path().string() + ":" + saved_path_).c_str(), 1);
        ::unsetenv("ORVO_LUME_INVIDIOUS");
    }

    ~StandInYtDlp()
    {
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("ORVO_LUME_INVIDIOUS");
    }

    StandInYtDlp(const StandInYtDlp&) = delete;
    StandInYtDlp& operator=(const StandInYtDlp&) = delete;

    // What the program does from now on (see stand_in.py): "answer", "fail", "no-stream",
    // "empty-search", ...
    void behave(std::string_view behaviour) const
    {
        std::ofstream(folder_.path() / "behaviour", std::ios::trunc) << behaviour;
    }

    // Takes the program off PATH: nothing named yt-dlp can be run.
    void remove() const { ::setenv("PATH", "/nonexistent", 1); }

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_.path(); }

private:
    orvo::testing::TempFolder folder_;
    std::string saved_path_;
};

} // namespace lume_test
