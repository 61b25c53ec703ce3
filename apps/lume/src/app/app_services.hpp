#pragma once

#include "app/request_ledger.hpp"
#include "app/video_details_file.hpp"
#include "fetch/fetch_handle.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"
#include "orvo/media/image_store.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The application's workers and the handles that reach them: the fetch worker (started by
// the first request), device sync and the image store, each given the frame loop's wake-up
// so that the loop may sleep until one of them sends. The application's state and view
// never hold a worker themselves. UI thread only; nothing here blocks.
class AppServices {
public:
    using FetchStarter = std::function<api::FetchHandle()>;
    using DeviceSyncStarter = std::function<device_sync::DeviceSyncHandle(std::string_view device_name)>;

    // Without a starter the program's own is used: the fetch worker of `api`, and device
    // sync keyed by the desktop secret broker. Starts nothing yet; device sync is
    // unavailable until `start_device_sync`. `request_deadline`: how long after its ask a
    // request is given up on (see `take_overdue`).
    AppServices(FetchStarter start_fetch, DeviceSyncStarter start_device_sync,
        std::chrono::milliseconds request_deadline);
    // Stops the request the fetch worker is serving; dropping its handle then ends it.
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The frame loop's wake-up, handed to every worker there is and to those that come
    // later. The first one given stays.
    void install_wake(const std::function<void()>& wake);
    [[nodiscard]] bool has_wake() const { return static_cast<bool>(wake_); }
    [[nodiscard]] const std::function<void()>& wake() const { return wake_; }

    [[nodiscard]] bool has_fetch_worker() const { return fetch_.has_value(); }
    // Installs the ends of an already running fetch worker.
    void install_fetch_handle(api::FetchHandle handle);
    // Hands the request to the fetch worker without waiting, starting one when there is
    // none. A worker that has ended is dropped: the next request starts a new one.
    // `hearing`: whether what it sends is taken after it was stopped (see `RequestLedger`).
    [[nodiscard]] std::expected<void, api::SubmitError> submit(
        api::FetchRequest request, RequestLedger::Hearing hearing = RequestLedger::Hearing::UntilStopped);
    // The number of the last request queued (see `FetchHandle::submitted`); 0 without a
    // worker.
    [[nodiscard]] std::uint64_t submitted() const { return fetch_ ? fetch_->submitted : 0; }
    // The number of the request the worker serves or served last; every request before it
    // has ended. 0 without a worker or before its first request.
    [[nodiscard]] std::uint64_t serving() const;
    // Stops request number `number` alone, queued or being served; nothing it sends is
    // taken (but for a background request) and it is not asked again.
    void stop_request(std::uint64_t number);
    // Whether request number `number` asks for a stream (see `RequestLedger::asks_for_stream`).
    [[nodiscard]] bool asks_for_stream(std::uint64_t number) const { return ledger_.asks_for_stream(number); }
    // Request number `number` has said all it will say (its replies are all taken): it is
    // no longer heard.
    void forget_request(std::uint64_t number) { ledger_.forget(number); }
    // The next reply waiting, if any, skipping those of superseded and stopped requests.
    // Once the worker has ended and every reply is taken, its handle is dropped and the
    // next request starts a new one.
    [[nodiscard]] std::optional<api::FetchReply> try_reply();
    // Stops every request queued so far, the one being served and those that wait (see
    // `FetchHandle::stop_running`); nothing they send is taken but what background requests
    // bring. Answers the places of the others that had no answer yet.
    std::vector<std::string> stop_running();
    // The stopped, unanswered request for the place (see `request_place`), taken out.
    [[nodiscard]] std::optional<api::FetchRequest> take_stopped(const std::string& place)
    {
        return ledger_.take_stopped(place);
    }
    // The requests still unanswered at their deadline, whether or not the worker ever
    // answers; what they send later is dropped. The caller shows their failure.
    [[nodiscard]] std::vector<RequestLedger::Overdue> take_overdue(RequestLedger::Clock::time_point now)
    {
        return ledger_.take_overdue(now);
    }
    // When the next unanswered request runs out of time, for the frame loop's wake-up.
    [[nodiscard]] std::optional<RequestLedger::Clock::time_point> next_request_deadline() const
    {
        return ledger_.next_deadline();
    }

    [[nodiscard]] device_sync::DeviceSyncHandle& device_sync() { return device_sync_; }
    [[nodiscard]] const device_sync::DeviceSyncHandle& device_sync() const { return device_sync_; }
    void install_device_sync(device_sync::DeviceSyncHandle handle);
    // Starts the device-sync worker under the name this device pairs with.
    void start_device_sync();

    [[nodiscard]] const std::shared_ptr<orvo::media::ImageStore>& images() const { return images_; }
    // Replaces the image store (none: pictures are not loaded).
    void install_images(std::shared_ptr<orvo::media::ImageStore> store);
    // Whether the image store has pictures on the way.
    [[nodiscard]] bool images_pending() const;

    // The file that keeps the details of fetched videos between runs, once opened; opening
    // starts reading it (see `VideoDetailsFile`), and the loop's wake-up is called when the
    // read is in.
    [[nodiscard]] VideoDetailsFile* video_details() { return video_details_.get(); }
    void open_video_details(const std::filesystem::path& path);
    // Keeps a video's details in that file; nothing while none is open.
    void keep_video_details(std::string video_id, history_store::HistoryVideoDetails details);

private:
    FetchStarter start_fetch_;
    DeviceSyncStarter start_device_sync_;
    std::optional<api::FetchHandle> fetch_;
    RequestLedger ledger_;
    device_sync::DeviceSyncHandle device_sync_;
    std::shared_ptr<orvo::media::ImageStore> images_;
    std::function<void()> wake_;
    std::unique_ptr<VideoDetailsFile> video_details_;
};

} // namespace app
