#pragma once

#include "backend/backend.hpp"
#include "backend/request_scope.hpp"
#include "backend/ytdlp/json.hpp"
#include "model/service_endpoints.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// Answers by running the yt-dlp program (found on the search path) and reading the JSON it
// prints. Every run is bounded in time and output size, and arguments are passed one by one,
// never through a shell. Each call blocks until its run has ended.
class YtDlpBackend final : public Backend {
public:
    static constexpr std::size_t run_output_limit = 8 * 1024 * 1024;
    static constexpr std::size_t probe_output_limit = 64 * 1024;
    static constexpr std::chrono::seconds probe_timeout {3};

    // Runs "yt-dlp --version" and keeps the version it prints. Fails with "yt-dlp not
    // runnable: {}" when the program cannot be started, "yt-dlp --version failed" when it
    // exits with an error, or the runner's own text when it had to stop the program.
    [[nodiscard]] static std::expected<YtDlpBackend, BackendError> probe(
        const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

    YtDlpBackend(YtDlpBackend&&) = default;
    YtDlpBackend& operator=(YtDlpBackend&&) = default;
    ~YtDlpBackend() override = default;

    [[nodiscard]] const std::string& version() const { return version_; }
    // Runs end at once, their program killed, when the request being served is stopped.
    void stop_with(std::shared_ptr<const RequestScope> scope) { scope_ = std::move(scope); }

    // Runs the program with `arguments` and answers its standard output, decoded as UTF-8
    // with invalid bytes replaced. A non-zero exit fails with "yt-dlp failed: {}" holding the
    // last line of standard error.
    [[nodiscard]] Answer<std::string> run(
        std::span<const std::string> arguments, std::chrono::seconds timeout) const;
    // `run`, then the output parsed as one JSON document.
    [[nodiscard]] Answer<ytdlp::Json> run_json(
        std::span<const std::string> arguments, std::chrono::seconds timeout) const;
    // Prints `fields` of the video at `url` (with the format `selector` when given) and answers
    // an object of field name to value; a field that did not print reads as null.
    [[nodiscard]] Answer<ytdlp::Json> print_fields(std::optional<std::string_view> selector,
        std::span<const std::string_view> fields, std::string_view url, std::chrono::seconds timeout) const;

    // "yt-dlp {version}".
    [[nodiscard]] std::string_view name() const override;
    [[nodiscard]] Answer<BackendResult> search(std::string_view query) const override;
    [[nodiscard]] Answer<BackendResult> video(std::string_view video_id) const override;
    // Accepts a channel id, a handle (with or without "@") or an address on the service's site.
    [[nodiscard]] Answer<BackendResult> channel(std::string_view reference) const override;
    // yt-dlp has no related list: always empty.
    [[nodiscard]] Answer<BackendResult> related(std::string_view video_id) const override;
    [[nodiscard]] Answer<BackendResult> trending() const override;
    // Accepts a playlist id or an address on the service's site.
    [[nodiscard]] Answer<PlaylistContents> playlist(std::string_view reference) const override;
    // The first directly playable https format with video (and audio where one exists).
    [[nodiscard]] Answer<PlaybackSource> resolve_source(std::string_view video_id) const override;

private:
    YtDlpBackend(std::string version, model::ServiceEndpoints endpoints);

    // Runs a flat listing ("-J --flat-playlist --no-warnings" and `arguments`).
    [[nodiscard]] Answer<ytdlp::Json> listing(
        std::vector<std::string> arguments, std::chrono::seconds timeout) const;

    std::string program_ = "yt-dlp";
    std::string version_;
    std::string name_;
    model::ServiceEndpoints endpoints_;
    std::shared_ptr<const RequestScope> scope_;
};

} // namespace backend
