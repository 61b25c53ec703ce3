#include "app/app_services.hpp"

#include "app/log.hpp"
#include "fetch/fetch_worker.hpp"
#include "orvo/portal/secret.hpp"
#include "orvo/runtime/first_frame_gate.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <utility>

namespace app {
namespace {

// How long the end of the program waits for the fetch worker.
constexpr std::chrono::milliseconds kWorkerEndWait {2000};

// The name under which this device pairs and keeps its secret.
constexpr std::string_view kDeviceName = "Orvo Lume";

// Device sync keyed by the desktop secret broker. Without a broker that answers there is no
// key and so no sync: the handle then shows the broker's error.
device_sync::DeviceSyncHandle start_device_sync_with_broker(std::string_view device_name)
{
    device_sync::DeviceSyncSetup setup;
    setup.secret = [](std::string_view app_name,
                       std::stop_token stop) -> std::expected<orvo::crypto::SecretBytes, std::string> {
        // The broker is reached over D-Bus, whose set-up loads modules: after the first frame.
        orvo::wait_for_first_frame(std::chrono::seconds(2));
        orvo::portal::SecretWaits waits;
        waits.stop = std::move(stop);
        auto secret = orvo::portal::Secret::retrieve(app_name, waits);
        if (!secret) {
            return std::unexpected(secret.error().display());
        }
        return std::move(*secret);
    };
    return device_sync::DeviceSyncHandle::start(device_name, std::move(setup));
}

} // namespace

AppServices::AppServices(
    FetchStarter start_fetch, DeviceSyncStarter start_device_sync, std::chrono::milliseconds request_deadline)
    : start_fetch_(std::move(start_fetch))
    , start_device_sync_(std::move(start_device_sync))
    , ledger_(request_deadline)
    , device_sync_(device_sync::DeviceSyncHandle::unavailable())
{
    if (!start_fetch_) {
        start_fetch_ = [] { return api::spawn_fetch_worker(); };
    }
    if (!start_device_sync_) {
        start_device_sync_ = start_device_sync_with_broker;
    }
}

AppServices::~AppServices()
{
    // Dropping the request sender ends the fetch worker once it finishes what it is doing,
    // and what it is doing is stopped first; the device-sync handle sends its worker `Shutdown`.
    stop_running();
    std::shared_ptr<orvo::WorkerThread> worker = fetch_ ? fetch_->thread : nullptr;
    fetch_.reset();
    // What it was doing is stopped, so the worker ends at once; one stuck in a transfer that
    // cannot be stopped is left to end with the program.
    if (worker && !worker->join_within(kWorkerEndWait)) {
        logger()->warn(
            "the fetch worker did not end within {} ms; it ends with the program", kWorkerEndWait.count());
    }
    if (!device_sync_.stop_worker(kWorkerEndWait)) {
        logger()->warn("the device-sync worker did not end within {} ms; it ends with the program",
            kWorkerEndWait.count());
    }
}

void AppServices::install_wake(const std::function<void()>& wake)
{
    if (!wake || wake_) {
        return;
    }
    wake_ = wake;
    if (fetch_) {
        fetch_->replies.set_wake(wake_);
    }
    device_sync_.set_wake(wake_);
    if (images_) {
        images_->set_wake(wake_);
    }
}

void AppServices::install_fetch_handle(api::FetchHandle handle)
{
    if (wake_) {
        handle.replies.set_wake(wake_);
    }
    // A new worker numbers its requests from 1 again.
    ledger_.restart();
    fetch_.emplace(std::move(handle));
}

std::expected<void, api::SubmitError> AppServices::submit(
    api::FetchRequest request, RequestLedger::Hearing hearing)
{
    if (!fetch_) {
        install_fetch_handle(start_fetch_());
    }
    // The worker and the ledger count the request's deadline from the same moment: now, also
    // for a stopped request asked again.
    request.asked_at = api::FetchRequest::Clock::now();
    api::FetchRequest kept = request;
    auto sent = fetch_->submit(std::move(request));
    if (sent) {
        // What a superseded request still does is of no use (a search's enrichment that has
        // not come, a page asked for again): the worker goes on to the new one.
        for (const std::uint64_t old : ledger_.submitted(fetch_->submitted, std::move(kept), hearing)) {
            if (fetch_->scope) {
                fetch_->scope->stop(old);
            }
        }
    } else if (sent.error() == api::SubmitError::WorkerEnded) {
        // A worker that ended takes nothing more; the next request starts a new one.
        logger()->warn("the fetch worker has ended; a new one starts with the next request");
        fetch_.reset();
    }
    return sent;
}

std::optional<api::FetchReply> AppServices::try_reply()
{
    if (!fetch_) {
        return std::nullopt;
    }
    auto reply = fetch_->replies.try_recv();
    // What a superseded or stopped request still sends is shown nowhere.
    while (reply && !ledger_.accepts(*reply)) {
        reply = fetch_->replies.try_recv();
    }
    if (reply) {
        return std::move(*reply);
    }
    if (reply.error() == orvo::channel::TryRecvError::Disconnected) {
        // Every reply is in; the worker is gone. The next request starts a new one.
        fetch_.reset();
    }
    return std::nullopt;
}

std::uint64_t AppServices::serving() const
{
    return fetch_ && fetch_->scope ? fetch_->scope->current().index : 0;
}

void AppServices::stop_request(std::uint64_t number)
{
    if (!fetch_) {
        return;
    }
    if (fetch_->scope) {
        fetch_->scope->stop(number);
    }
    ledger_.stopped_alone(number);
}

std::vector<std::string> AppServices::stop_running()
{
    if (!fetch_) {
        return {};
    }
    fetch_->stop_running();
    return ledger_.stopped(fetch_->submitted);
}

void AppServices::install_device_sync(device_sync::DeviceSyncHandle handle)
{
    device_sync_ = std::move(handle);
    device_sync_.set_wake(wake_);
}

void AppServices::start_device_sync()
{
    install_device_sync(start_device_sync_(kDeviceName));
}

void AppServices::install_images(std::shared_ptr<orvo::media::ImageStore> store)
{
    images_ = std::move(store);
    if (images_ && wake_) {
        images_->set_wake(wake_);
    }
}

bool AppServices::images_pending() const
{
    return images_ && images_->pending() > 0;
}

void AppServices::open_video_details(const std::filesystem::path& path)
{
    video_details_ = std::make_unique<VideoDetailsFile>(path, wake_);
}

void AppServices::keep_video_details(std::string video_id, history_store::HistoryVideoDetails details)
{
    if (video_details_ && !details.title.empty()) {
        video_details_->keep(std::move(video_id), std::move(details));
    }
}

} // namespace app
