// Decoded pictures reuse the buffers of those before them: the pool keeps a few and hands
// them out again by size, and the mailbox gives a replaced frame's buffer back to it.
#include "orvo/media/frame_mailbox.hpp"
#include "orvo/media/pixel_buffer_pool.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using orvo::media::FrameMailbox;
using orvo::media::PixelBufferPool;
using orvo::media::VideoFrame;

constexpr std::size_t kFrameBytes = 640 * 360 * 4;

TEST(PixelBufferPool, HandsBackAKeptBufferOfAFittingSizeAndKeepsNoMoreThanItsBound)
{
    PixelBufferPool pool;
    auto first = pool.take(kFrameBytes);
    ASSERT_EQ(first.size(), kFrameBytes);
    const auto* const address = first.data();
    pool.give_back(std::move(first));
    EXPECT_EQ(pool.kept(), 1U);

    // The same size, or a somewhat smaller one, reuses it; a picture less than half its size
    // or larger than it does not.
    struct Case {
        std::size_t bytes;
        bool reused;
    };
    for (const Case c : {Case {kFrameBytes, true}, Case {kFrameBytes * 3 / 4, true},
             Case {kFrameBytes / 2 - 1, false}, Case {kFrameBytes + 1, false}}) {
        auto buffer = pool.take(c.bytes);
        EXPECT_EQ(buffer.size(), c.bytes);
        EXPECT_EQ(buffer.data() == address, c.reused) << c.bytes;
        if (c.reused) {
            pool.give_back(std::move(buffer));
        }
    }

    // Full, it keeps the largest it is given.
    PixelBufferPool full;
    for (std::size_t i = 1; i <= PixelBufferPool::kKept + 2; ++i) {
        full.give_back(std::vector<std::uint8_t>(i * 1000));
    }
    EXPECT_EQ(full.kept(), PixelBufferPool::kKept);
    EXPECT_EQ(full.take((PixelBufferPool::kKept + 2) * 1000).capacity(), (PixelBufferPool::kKept + 2) * 1000);
    full.give_back({});
    EXPECT_EQ(full.kept(), PixelBufferPool::kKept - 1) << "an empty buffer is not kept";
}

TEST(FrameMailbox, AStreamOfFramesCyclesThroughAFewBuffers)
{
    auto pool = std::make_shared<PixelBufferPool>();
    FrameMailbox mailbox(pool);
    std::optional<VideoFrame> shown;
    std::set<const std::uint8_t*> buffers;
    std::uint64_t last_serial = 0;
    for (int i = 0; i < 100; ++i) {
        // The streaming thread fills a frame; every other one the UI takes it in between,
        // otherwise the newer replaces it unseen.
        VideoFrame frame {640, 360, i, 0, mailbox.pixels(kFrameBytes)};
        frame.pixels[0] = static_cast<std::uint8_t>(i);
        buffers.insert(frame.pixels.data());
        mailbox.put(std::move(frame));
        if (i % 2 == 1) {
            auto taken = mailbox.take();
            ASSERT_TRUE(taken);
            EXPECT_EQ(taken->pixels[0], static_cast<std::uint8_t>(i)) << "the newest frame is the one taken";
            EXPECT_GT(taken->serial, last_serial);
            last_serial = taken->serial;
            if (shown) {
                pool->give_back(std::move(shown->pixels));
            }
            shown = std::move(taken);
        }
    }
    EXPECT_LE(buffers.size(), 3U) << "frames were given fresh buffers";
    mailbox.clear();
    EXPECT_FALSE(mailbox.take());
}

} // namespace
