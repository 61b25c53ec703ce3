/*
 * Compares AttributedText::into_components against a Python script. It builds 300 random texts
 * with style runs from a fixed seed, writes them as a JSON array to a temporary file and runs the
 * script on that file. Case by case, each component's text, bold and italic flags must equal the
 * JSON line the script prints. When python3 cannot be run, the test is marked with
 * LUME_MISSING_TOOL and returns early.
 */
#include "orvo/runtime/tests/temp_folder.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace skimmer::tests {
namespace {

using client::response::text::AttributedText;
using client::response::text::StyleRun;
using client::response::text::WeightLabel;

// Pieces the generated texts are made of: ASCII, two- and three-byte
// characters, characters outside the Basic Multilingual Plane (two UTF-16
// units) and combining marks, alone and after a base.
const std::vector<std::string> kPieces {"a", "Z", " ", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
    "\xF0\x9D\x84\x9E", "e\xCC\x81", "\xCC\x81", "\xE2\x80\xA2", "\n"};

// Counts the UTF-16 code units of UTF-8 text by its lead bytes. Continuation bytes (10xxxxxx) add
// nothing, a four-byte lead (0xF0 and above) adds a surrogate pair's two units, and any other lead
// adds one; for example "e" followed by a two-byte mark counts 2.
std::size_t utf16_length(const std::string& text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

TEST(AttributedTextUtf16, RunsSliceTheContentAsPythonsUtf16Slicing)
{
    if (std::system("python3 -c 'pass' > /dev/null 2>&1") != 0) {
        LUME_MISSING_TOOL("python3 is not available");
        return;
    }
    // A fixed seed, so every run generates the same cases and a failure can be reproduced.
    std::mt19937 random(20261214);
    nlohmann::json cases = nlohmann::json::array();
    std::vector<AttributedText> texts;
    for (int n = 0; n < 300; ++n) {
        AttributedText text;
        // Zero to eleven pieces, so some contents have no characters at all.
        const int pieces = static_cast<int>(random() % 12);
        for (int i = 0; i < pieces; ++i) {
            text.content += kPieces[random() % kPieces.size()];
        }
        const std::size_t units = utf16_length(text.content);
        nlohmann::json runs = nlohmann::json::array();
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) {
            StyleRun run;
            // Starts and lengths reach past the end, and land inside surrogate pairs.
            run.start_index = random() % (units + 4);
            run.length = random() % 6;
            const bool bold = random() % 2 == 0;
            // A run that is not bold is always italic, so each run carries at least one style; the
            // JSON gets the plain bold flag, not the weight label.
            run.weight_label = bold ? WeightLabel::FontWeightMedium : WeightLabel::Other;
            run.italic = !bold || random() % 2 == 0;
            text.style_runs.push_back(run);
            runs.push_back(
                {{"start", run.start_index}, {"length", run.length}, {"bold", bold}, {"italic", run.italic}});
        }
        cases.push_back({{"content", text.content}, {"runs", runs}});
        texts.push_back(std::move(text));
    }

    const orvo::testing::TempFolder temp;
    const auto& dir = temp.path();
    const auto input = dir / "cases.json";
    std::ofstream(input) << cases.dump();
    const std::string command
        = "python3 '" + std::string(LUME_TEST_DATA_DIR) + "/utf16_runs.py' '" + input.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // On failure, the script's standard output is printed with the message.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    std::istringstream lines(output);
    std::string line;
    // The script prints one JSON line per case, in input order; each line is an array of [text,
    // bold, italic] entries, one per expected component.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "python printed too few cases";
        const auto expected = nlohmann::json::parse(line);
        SCOPED_TRACE(cases[i].dump());
        const auto components = AttributedText(texts[i]).into_components();
        ASSERT_EQ(components.size(), expected.size());
        for (std::size_t c = 0; c < components.size(); ++c) {
            EXPECT_EQ(components[c].text, expected[c][0].get<std::string>());
            EXPECT_EQ(components[c].bold, expected[c][1].get<bool>());
            EXPECT_EQ(components[c].italic, expected[c][2].get<bool>());
        }
    }
}

} // namespace
} // namespace skimmer::tests
