#include "orvo/ui/text/font_warmup.hpp"

#include "orvo/runtime/named_thread.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <condition_variable>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <thread>
#include <utility>

namespace orvo_ui::text {

namespace {

// The hand-over between the warm-up thread and the renderer that takes its map.
struct Handover {
    enum class Stage { NotStarted, Working, Done };
    std::mutex mutex;
    std::condition_variable done;
    Stage stage = Stage::NotStarted;
    GObjectPtr<PangoFontMap> map;
};

// Never destroyed: the warm-up thread may still be at work while the statics go.
Handover& handover()
{
    static auto* shared = new Handover;
    return *shared;
}

// The warm-up thread, joined by whoever takes its map or, failing that, when the program ends.
class WarmupThread {
public:
    static WarmupThread& instance()
    {
        static WarmupThread owner;
        return owner;
    }
    WarmupThread(const WarmupThread&) = delete;
    WarmupThread& operator=(const WarmupThread&) = delete;
    ~WarmupThread() { join(); }

    void own(std::thread thread)
    {
        const std::scoped_lock lock(mutex_);
        thread_ = std::move(thread);
    }
    void join()
    {
        const std::scoped_lock lock(mutex_);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    WarmupThread() = default;
    std::mutex mutex_;
    std::thread thread_;
};

// Letters with ascenders and descenders, so that the measuring loads the glyphs a label
// needs for its height as well as the font itself.
constexpr std::string_view kSample = "Ag";
// Too wide for a pixel: cut, so that the ellipsis is shaped in the style's font too. Pango
// looks the ellipsis's font up afresh the first time a font cuts a text, which costs about a
// millisecond.
constexpr std::string_view kCutSample = "Ag Ag";
constexpr float kCutWidth = 1.0f;

void warm(std::vector<TextStyle> styles)
{
    static_cast<void>(FcInit());
    GObjectPtr<PangoFontMap> map;
    {
        TextRenderer renderer;
        for (const TextStyle& style : styles) {
            static_cast<void>(renderer.measure(kSample, style));
            if (style.overflow == Overflow::Ellipsis) {
                TextStyle cut = style;
                cut.wrap_width = kCutWidth;
                static_cast<void>(renderer.measure(kCutSample, cut));
            }
        }
        map = renderer.font_map();
    }
    Handover& shared = handover();
    const std::scoped_lock lock(shared.mutex);
    shared.map = std::move(map);
    shared.stage = Handover::Stage::Done;
    shared.done.notify_all();
}

} // namespace

void start_font_warmup(std::vector<TextStyle> styles)
{
    Handover& shared = handover();
    {
        const std::scoped_lock lock(shared.mutex);
        if (shared.stage != Handover::Stage::NotStarted) {
            return;
        }
        shared.stage = Handover::Stage::Working;
    }
    WarmupThread& owner = WarmupThread::instance();
    auto thread = orvo::spawn_named(
        "orvo-fonts", [styles = std::move(styles)]() mutable { warm(std::move(styles)); });
    if (thread) {
        owner.own(std::move(*thread));
        return;
    }
    // No thread: the first renderer loads its fonts itself.
    const std::scoped_lock lock(shared.mutex);
    shared.stage = Handover::Stage::Done;
    shared.done.notify_all();
}

GObjectPtr<PangoFontMap> take_warm_font_map()
{
    Handover& shared = handover();
    std::unique_lock lock(shared.mutex);
    shared.done.wait(lock, [&shared] { return shared.stage != Handover::Stage::Working; });
    auto map = std::exchange(shared.map, GObjectPtr<PangoFontMap> {});
    lock.unlock();
    WarmupThread::instance().join();
    return map;
}

} // namespace orvo_ui::text
