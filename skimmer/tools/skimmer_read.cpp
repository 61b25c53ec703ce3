// skimmer-read KIND FILE: reads FILE with the response reader of KIND and prints what was
// read as JSON. Exit status 1 with the reader's error for a body it refuses, 2 for a usage
// error or a file that cannot be read.

#include "skimmer/tools/record_json.hpp"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace skimmer::client::response;

constexpr const char* usage = "usage: skimmer-read search|trending|watch|comments|channel|playlist FILE\n";

// Runs T's reader on the body. On failure it prints the reader's error and returns 1. Otherwise it
// dumps the record's JSON with a two-space indent, leaving non-ASCII text unescaped. The replace
// handler turns invalid UTF-8 into a replacement character instead of throwing.
template<class T> int print(std::string_view body)
{
    auto read = T::deserialize(body);
    if (!read) {
        std::cerr << read.error().to_string() << '\n';
        return 1;
    }
    std::cout << skimmer::tools::record_json(*read).dump(
        2, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
    return 0;
}

using Printer = int (*)(std::string_view body);

// Maps the KIND argument to the print instantiation for its response type. Any other text,
// including a different case, gives nullptr.
Printer printer_of(std::string_view kind)
{
    if (kind == "search") {
        return &print<search::Search>;
    }
    if (kind == "trending") {
        return &print<trends::Trending>;
    }
    if (kind == "watch") {
        return &print<video_details::VideoDetails>;
    }
    if (kind == "comments") {
        return &print<video_details::VideoComments>;
    }
    if (kind == "channel") {
        return &print<channel::Channel>;
    }
    if (kind == "playlist") {
        return &print<playlist::Playlist>;
    }
    return nullptr;
}

int run(std::string_view kind, const std::string& path)
{
    const Printer printer = printer_of(kind);
    if (!printer) {
        std::cerr << "skimmer-read: unknown kind " << kind << '\n' << usage;
        return 2;
    }
    // Opened in binary mode so the reader gets the file's bytes exactly, with no newline
    // translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "skimmer-read: cannot read " << path << '\n';
        return 2;
    }
    const std::string body {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        std::cerr << "skimmer-read: cannot read " << path << '\n';
        return 2;
    }
    // The body is read in full before the reader runs, so a reader error is never mixed with an
    // I/O failure.
    return printer(body);
}

} // namespace

int main(int argc, char** argv)
{
    // Status 2 is used for usage problems, which keeps them apart from status 1 for a refused
    // body.
    if (argc != 3) {
        std::cerr << usage;
        return 2;
    }
    // An exception thrown while reading or while building the JSON also ends with status 1, the
    // same as a refused body.
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "skimmer-read: " << error.what() << '\n';
        return 1;
    }
}
