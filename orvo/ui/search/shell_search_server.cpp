/*
 * Serves the GNOME Shell search-provider interface on the session bus from a dedicated thread,
 * while the application's handlers run on the UI thread. Bus method handlers turn calls into
 * `ShellSearchCall`s in the shared queue and call `wake_ui`. `ShellSearchServer::serve`, run on
 * the UI thread, takes the queue, runs the handlers and pushes search answers back, then writes
 * the eventfd to wake the bus thread. The bus thread's loop matches answers to the held call
 * messages by serial, replies with result ids, and remembers titles for the shell's later meta
 * requests. The destructor sets `stopping`, wakes the thread and joins it.
 */
#include "orvo/ui/search/shell_search_server.hpp"

#include "orvo/base/utf8.hpp"
#include "orvo/media/sd_bus_handles.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "orvo/ui/log.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <sys/eventfd.h>
#include <unordered_map>
#include <utility>

namespace orvo_ui::search {

namespace detail {

// What the UI thread carries out for the bus.
struct ShellSearchCall {
    // Only `Search` waits for an answer. `Activate` and `Launch` are answered on the bus at once.
    enum class Kind : std::uint8_t { Search, Activate, Launch };
    Kind kind = Kind::Search;
    std::string text; // the joined terms, or the result's id to activate
    // Serials start at 1, and non-search calls carry 0.
    std::uint64_t serial = 0; // a search's reply waits under this number
};

struct ShellSearchAnswer {
    std::uint64_t serial = 0;
    std::vector<SearchResult> results;
};

// State shared by the server object (UI thread) and the bus thread. The fields below the
// mutex are guarded by it; the others are fixed at start.
struct ShellSearchShared {
    std::string bus_name;
    std::string object_path;
    std::function<void()> wake_ui;
    orvo::runtime::UniqueFd wake; // written to wake the bus thread

    std::mutex mutex;
    bool stopping = false;
    std::deque<ShellSearchCall> calls; // for the UI thread
    std::deque<ShellSearchAnswer> answers; // for the bus thread
};

} // namespace detail

namespace {

using detail::ShellSearchAnswer;
using detail::ShellSearchCall;
using detail::ShellSearchShared;
using orvo::media::SdBusMessagePtr;
using orvo::media::SdBusPtr;
using orvo::media::SdBusSlotPtr;

constexpr const char* kInterface = "org.gnome.Shell.SearchProvider2";
// Calls beyond these are refused (searches) or dropped (activations): the UI takes them
// every frame, so only a stalled UI lets them pile up.
constexpr std::size_t kMaxWaitingSearches = 16;
constexpr std::size_t kMaxQueuedCalls = 32;
// The metas kept for the results handed out; the shell asks for them right after a search.
constexpr std::size_t kMaxMetas = 1024;

std::string errno_text(int negative_errno)
{
    // sd-bus reports failures as negative errno values, so the sign is flipped for `strerror`. For
    // example, -ENOMEM gives the text for ENOMEM.
    return std::strerror(-negative_errno);
}

struct Meta {
    std::string name;
    std::string description;
};

// What the bus thread owns. Method handlers get it as their user data; it stays at one
// place for the thread's life.
struct BusThread {
    std::shared_ptr<ShellSearchShared> shared;
    SdBusPtr bus;
    SdBusSlotPtr object_slot;
    SdBusSlotPtr name_slot;
    std::uint64_t next_serial = 1;
    // Holds a reference to each pending call message so it can be answered after its handler has
    // returned.
    std::map<std::uint64_t, SdBusMessagePtr> waiting; // searches waiting for the UI
    // Keyed by the same lossy UTF-8 action address that is sent as the result id, so
    // `method_metas` can find each id it is asked about.
    std::unordered_map<std::string, Meta> metas;

    bool push_call(ShellSearchCall call)
    {
        {
            const std::lock_guard lock(shared->mutex);
            // When the queue is full the call is refused without waking the UI.
            if (shared->calls.size() >= kMaxQueuedCalls) {
                return false;
            }
            shared->calls.push_back(std::move(call));
        }
        // The UI is woken after the lock is released.
        if (shared->wake_ui) {
            shared->wake_ui();
        }
        return true;
    }

    int queue_search(sd_bus_message* message, std::string terms)
    {
        if (waiting.size() >= kMaxWaitingSearches) {
            return sd_bus_reply_method_errorf(
                message, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many searches are waiting for the application");
        }
        const std::uint64_t serial = next_serial++;
        if (!push_call(ShellSearchCall {ShellSearchCall::Kind::Search, std::move(terms), serial})) {
            return sd_bus_reply_method_errorf(
                message, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many calls are waiting for the application");
        }
        // With no reply sent here, the call stays open until `send_answers` replies to this kept
        // message.
        waiting.emplace(serial, SdBusMessagePtr(sd_bus_message_ref(message)));
        return 1; // the reply goes out when the results come back
    }

    void remember(const std::vector<SearchResult>& results)
    {
        // When the new results would overflow the bound, all metas are dropped rather than evicted
        // one by one. For example, 1000 stored plus 30 new exceeds 1024, so only the 30 remain.
        // Ids lost this way are skipped by `method_metas`.
        if (metas.size() + results.size() > kMaxMetas) {
            metas.clear();
        }
        for (const auto& result : results) {
            // D-Bus strings must be valid UTF-8, so every text sent is converted lossily.
            metas.insert_or_assign(orvo::utf8::to_lossy(result.action_address()),
                Meta {orvo::utf8::to_lossy(result.title), orvo::utf8::to_lossy(result.subtitle)});
        }
    }

    void send_answers()
    {
        std::deque<ShellSearchAnswer> answers;
        {
            const std::lock_guard lock(shared->mutex);
            // Swapping takes the whole batch and releases the lock before any bus work.
            answers.swap(shared->answers);
        }
        for (auto& answer : answers) {
            const auto found = waiting.find(answer.serial);
            // An answer whose serial no longer has a waiting call is dropped.
            if (found == waiting.end()) {
                continue;
            }
            const SdBusMessagePtr call = std::move(found->second);
            waiting.erase(found);
            // Metas are stored before replying, because the shell asks for them right after the
            // reply.
            remember(answer.results);
            sd_bus_message* raw_reply = nullptr;
            // Each step runs only while every earlier one succeeded. If creating the reply fails,
            // nothing else touches it.
            int result = sd_bus_message_new_method_return(call.get(), &raw_reply);
            const SdBusMessagePtr reply(raw_reply);
            if (result >= 0) {
                result = sd_bus_message_open_container(reply.get(), 'a', "s");
            }
            for (const auto& found_result : answer.results) {
                if (result >= 0) {
                    result = sd_bus_message_append(
                        reply.get(), "s", orvo::utf8::to_lossy(found_result.action_address()).c_str());
                }
            }
            if (result >= 0) {
                result = sd_bus_message_close_container(reply.get());
            }
            if (result >= 0) {
                result = sd_bus_send(bus.get(), reply.get(), nullptr);
            }
            if (result < 0) {
                // On failure the call is already out of `waiting`, so it is only logged.
                logger()->debug("a desktop search got no answer: {}", errno_text(result));
            }
        }
    }

    // Processes the bus until stopped or the connection is lost.
    void run()
    {
        while (true) {
            {
                const std::lock_guard lock(shared->mutex);
                // Checked at the top of each pass, so the destructor's wake-up ends the loop.
                if (shared->stopping) {
                    return;
                }
            }
            // Answers go out before processing, so ready replies are not held back by a wait.
            send_answers();
            // A positive result means work was done and the loop goes round again. The thread
            // blocks only when nothing was processed.
            const int processed = sd_bus_process(bus.get(), nullptr);
            if (processed < 0) {
                logger()->info("the desktop's search lost the session bus: {}", errno_text(processed));
                return;
            }
            if (processed == 0) {
                // The wake descriptor passed here is the one that `serve` and the destructor write
                // to.
                orvo::media::wait_for_bus(bus.get(), shared->wake.get());
            }
        }
    }

    // Connects, exports the provider and asks for the name (answered later, on this
    // thread). Answers why not when there is no bus to serve.
    std::optional<std::string> connect();
};

BusThread& thread_of(void* userdata)
{
    // The user data is the `BusThread` that `connect` registers with the vtable and the name
    // request.
    return *static_cast<BusThread*>(userdata);
}

// The terms of a call, joined by single spaces; a negative errno when unreadable.
int read_terms(sd_bus_message* message, std::string& joined)
{
    char** terms = nullptr;
    const int result = sd_bus_message_read_strv(message, &terms);
    if (result < 0) {
        return result;
    }
    // The string array ends with a null pointer, and each string and the array itself are freed.
    // Empty terms are skipped, so ["foo", "", "bar"] becomes "foo bar".
    for (char** term = terms; term != nullptr && *term != nullptr; ++term) {
        if (**term != '\0') {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += *term;
        }
        std::free(*term);
    }
    std::free(terms);
    return 0;
}

// Method handlers run on the bus thread, called from C; nothing may escape them.
int method_initial(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // Allocation failures become -ENOMEM, because exceptions must not cross into the C caller.
    try {
        std::string terms;
        if (const int result = read_terms(message, terms); result < 0) {
            return result;
        }
        return thread_of(userdata).queue_search(message, std::move(terms));
    } catch (const std::exception&) {
        return -ENOMEM;
    }
}

int method_subsearch(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // The earlier results are not narrowed down: the catalogue answers a longer query as
    // fast as the first, and may have changed since.
    if (const int result = sd_bus_message_skip(message, "as"); result < 0) {
        return result;
    }
    return method_initial(message, userdata, nullptr);
}

int append_text_entry(sd_bus_message* reply, const char* key, const std::string& value)
{
    // One dictionary entry: the key string, then the value as a variant holding a string.
    int result = sd_bus_message_open_container(reply, 'e', "sv");
    if (result >= 0) {
        result = sd_bus_message_append(reply, "s", key);
    }
    if (result >= 0) {
        result = sd_bus_message_append(reply, "v", "s", value.c_str());
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    return result;
}

int method_metas(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    BusThread& thread = thread_of(userdata);
    try {
        char** ids = nullptr;
        if (const int result = sd_bus_message_read_strv(message, &ids); result < 0) {
            return result;
        }
        std::vector<std::string> wanted;
        for (char** id = ids; id != nullptr && *id != nullptr; ++id) {
            wanted.emplace_back(*id);
            std::free(*id);
        }
        std::free(ids);

        sd_bus_message* raw_reply = nullptr;
        int result = sd_bus_message_new_method_return(message, &raw_reply);
        const SdBusMessagePtr reply(raw_reply);
        if (result >= 0) {
            result = sd_bus_message_open_container(reply.get(), 'a', "a{sv}");
        }
        for (const auto& id : wanted) {
            const auto found = thread.metas.find(id);
            // After a failure, the remaining ids are skipped and the error is returned below.
            if (result < 0 || found == thread.metas.end()) {
                continue; // an id the shell kept from before; it shows nothing for it
            }
            result = sd_bus_message_open_container(reply.get(), 'a', "{sv}");
            if (result >= 0) {
                result = append_text_entry(reply.get(), "id", id);
            }
            if (result >= 0) {
                result = append_text_entry(reply.get(), "name", found->second.name);
            }
            if (result >= 0) {
                result = append_text_entry(reply.get(), "description", found->second.description);
            }
            if (result >= 0) {
                result = sd_bus_message_close_container(reply.get());
            }
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(reply.get());
        }
        if (result >= 0) {
            // A null bus sends the reply on the connection the message came from.
            result = sd_bus_send(nullptr, reply.get(), nullptr);
        }
        return result;
    } catch (const std::exception&) {
        return -ENOMEM;
    }
}

int method_activate(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    try {
        const char* id = nullptr;
        if (const int result = sd_bus_message_read(message, "s", &id); result < 0) {
            return result;
        }
        // The terms and the timestamp that follow are not needed.
        if (!thread_of(userdata).push_call(ShellSearchCall {ShellSearchCall::Kind::Activate, id, 0})) {
            logger()->warn("a desktop search result was not opened: the application is not taking calls");
        }
        // The shell gets its reply even when the activation was dropped, so it is not left
        // waiting.
        return sd_bus_reply_method_return(message, "");
    } catch (const std::exception&) {
        return -ENOMEM;
    }
}

int method_launch(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    try {
        std::string terms;
        if (const int result = read_terms(message, terms); result < 0) {
            return result;
        }
        thread_of(userdata).push_call(ShellSearchCall {ShellSearchCall::Kind::Launch, std::move(terms), 0});
        return sd_bus_reply_method_return(message, "");
    } catch (const std::exception&) {
        return -ENOMEM;
    }
}

int name_claimed(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    const BusThread& thread = thread_of(userdata);
    if (const sd_bus_error* error = sd_bus_message_get_error(reply); error != nullptr) {
        logger()->info("the desktop's search is not offered: could not claim {}: {}", thread.shared->bus_name,
            error->message != nullptr ? error->message : error->name);
        return 0;
    }
    std::uint32_t outcome = 0;
    if (sd_bus_message_read(reply, "u", &outcome) >= 0 && outcome != 1 && outcome != 4) {
        // 1: the name is ours; 4: it already was. Anything else: another instance has it.
        logger()->info(
            "the desktop's search is not offered: {} belongs to another program", thread.shared->bus_name);
        return 0;
    }
    logger()->debug("the desktop's search is offered as {}", thread.shared->bus_name);
    return 0;
}

// The five methods with their sd-bus argument and return signatures. The unprivileged flag lets
// any caller on the bus invoke them.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetInitialResultSet", "as", "as", method_initial, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSubsearchResultSet", "asas", "as", method_subsearch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetResultMetas", "as", "aa{sv}", method_metas, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ActivateResult", "sasu", "", method_activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("LaunchSearch", "asu", "", method_launch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

std::optional<std::string> BusThread::connect()
{
    sd_bus* raw_bus = nullptr;
    // The user bus is the session bus.
    if (const int result = sd_bus_open_user(&raw_bus); result < 0) {
        return fmt::format("no session bus: {}", errno_text(result));
    }
    bus.reset(raw_bus);
    sd_bus_slot* raw_slot = nullptr;
    // Registers `this` as user data, which requires the `BusThread` to stay at one address while
    // the bus is in use.
    if (const int result = sd_bus_add_object_vtable(
            bus.get(), &raw_slot, shared->object_path.c_str(), kInterface, kVtable, this);
        result < 0) {
        return fmt::format("could not export {}: {}", shared->object_path, errno_text(result));
    }
    object_slot.reset(raw_slot);
    // The request's reply arrives later in `name_claimed`, during `sd_bus_process` on this thread.
    if (const int result
        = sd_bus_request_name_async(bus.get(), &raw_slot, shared->bus_name.c_str(), 0, name_claimed, this);
        result < 0) {
        return fmt::format("could not claim {}: {}", shared->bus_name, errno_text(result));
    }
    name_slot.reset(raw_slot);
    return std::nullopt;
}

} // namespace

std::string ShellSearchServer::bus_name_for(std::string_view application_id)
{
    // For the id "a.b", the bus name is "a.b.SearchProvider".
    return fmt::format("{}.SearchProvider", application_id);
}

std::string ShellSearchServer::object_path_for(std::string_view application_id)
{
    std::string path = "/";
    for (const char c : application_id) {
        const bool plain
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // Object path elements allow only letters, digits and '_', so dots become separators and
        // any other byte becomes '_'. For example, "a.b-c" gives "/a/b_c/SearchProvider".
        path += c == '.' ? '/' : (plain ? c : '_');
    }
    return path + "/SearchProvider";
}

std::unique_ptr<ShellSearchServer> ShellSearchServer::start(
    std::string_view application_id, std::function<void()> wake_ui)
{
    auto shared = std::make_shared<ShellSearchShared>();
    shared->bus_name = bus_name_for(application_id);
    shared->object_path = object_path_for(application_id);
    shared->wake_ui = std::move(wake_ui);
    // The eventfd is the descriptor that wakes the bus thread.
    shared->wake = orvo::runtime::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!shared->wake) {
        logger()->warn(
            "the desktop's search is not offered: no wake-up descriptor: {}", std::strerror(errno));
        return nullptr;
    }
    auto server = std::unique_ptr<ShellSearchServer>(new ShellSearchServer(shared));
    // The worker is built on the new thread, so its address stays fixed for as long as the bus
    // uses it. A failed connect is only logged, and the server is still returned; `serve` then
    // simply finds no calls.
    auto thread = orvo::spawn_named("orvo-shell-search", [shared] {
        BusThread worker;
        worker.shared = shared;
        if (auto why_not = worker.connect()) {
            logger()->info("the desktop's search is not offered: {}", *why_not);
            return;
        }
        worker.run();
    });
    if (!thread) {
        logger()->warn("the desktop's search is not offered: {}", thread.error().message);
        return nullptr;
    }
    server->thread_ = std::move(*thread);
    return server;
}

ShellSearchServer::ShellSearchServer(std::shared_ptr<detail::ShellSearchShared> shared)
    : shared_(std::move(shared))
{ }

ShellSearchServer::~ShellSearchServer()
{
    {
        const std::lock_guard lock(shared_->mutex);
        // `stopping` is set under the lock before the wake-up, so the bus loop sees it on its next
        // pass, and the join then waits for it to finish.
        shared_->stopping = true;
    }
    orvo::media::wake_bus_thread(shared_->wake.get());
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ShellSearchServer::serve(const ShellSearchHandlers& handlers)
{
    std::deque<ShellSearchCall> calls;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->calls.empty()) {
            return;
        }
        // Swapping takes the whole batch, so the handlers run without holding the lock.
        calls.swap(shared_->calls);
    }
    bool answered = false;
    for (auto& call : calls) {
        switch (call.kind) {
        case ShellSearchCall::Kind::Search: {
            ShellSearchAnswer answer {call.serial, {}};
            if (handlers.search) {
                answer.results = handlers.search(call.text);
            }
            // The lock is taken only to push each answer, never around the handler.
            const std::lock_guard lock(shared_->mutex);
            shared_->answers.push_back(std::move(answer));
            answered = true;
            break;
        }
        case ShellSearchCall::Kind::Activate:
            if (handlers.activate) {
                handlers.activate(call.text);
            }
            break;
        case ShellSearchCall::Kind::Launch:
            if (handlers.launch) {
                handlers.launch(call.text);
            }
            break;
        }
    }
    // Only answered searches need the bus thread, since activations and launches were already
    // replied to.
    if (answered) {
        orvo::media::wake_bus_thread(shared_->wake.get());
    }
}

} // namespace orvo_ui::search
