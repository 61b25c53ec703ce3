/*
 * Exercises the channel's bounded and unbounded queues, which hand out a sender and a receiver
 * that share one queue. The tests cover capacity and its blocking, the error kinds that tell a
 * full queue from a closed one and hand back the value that was not sent, disconnection once every
 * sender copy is gone, and receivers and senders blocked in one thread being woken when the other
 * side is dropped in another. Dropping an end is done by moving it into a variable that goes out
 * of scope at once.
 */
#include "orvo/runtime/channel/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace ch = orvo::channel;

// Polls `condition` for up to five seconds.
template<typename Condition> bool eventually(Condition condition)
{
    // 500 checks 10 ms apart bound the wait to about five seconds; the last check after the loop
    // decides the result.
    for (int i = 0; i < 500 && !condition(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

TEST(Channel, BoundedTrySendTellsFullFromClosedAndHandsTheValueBack)
{
    // Capacity 2: the third try_send fails as Full and hands "c" back unchanged.
    auto [tx, rx] = ch::bounded<std::string>(2);
    EXPECT_TRUE(tx.try_send("a"));
    EXPECT_TRUE(tx.try_send("b"));
    auto full = tx.try_send("c");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind, ch::TrySendErrorKind::Full);
    EXPECT_EQ(full.error().value, "c");

    EXPECT_EQ(rx.try_recv().value(), "a");
    // One receive frees one slot, so "c" now fits.
    EXPECT_TRUE(tx.try_send("c"));
    EXPECT_EQ(rx.try_recv().value(), "b");
    EXPECT_EQ(rx.try_recv().value(), "c");
    EXPECT_EQ(rx.try_recv().error(), ch::TryRecvError::Empty);

    {
        // Moving the receiver into a scoped variable destroys it at the closing brace, which
        // closes the channel for every sender.
        auto gone = std::move(rx);
    }
    auto closed = tx.try_send("d");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().kind, ch::TrySendErrorKind::Closed);
    EXPECT_EQ(closed.error().value, "d");
    // A blocking send on a closed channel fails at once instead of waiting.
    EXPECT_FALSE(tx.send("e"));
    EXPECT_TRUE(tx.is_closed());
}

TEST(Channel, ReceiverDrainsQueuedItemsBeforeSeeingDisconnection)
{
    auto [tx, rx] = ch::bounded<int>(4);
    // Copying the sender makes a second handle; the receiver sees disconnection only once both are
    // dropped.
    auto second = tx;
    ASSERT_TRUE(tx.try_send(1));
    ASSERT_TRUE(second.try_send(2));
    {
        auto gone = std::move(tx);
    }
    {
        auto gone = std::move(second);
    }
    EXPECT_EQ(rx.try_recv().value(), 1);
    // Items queued before the last sender left are still delivered; Disconnected comes only when
    // the queue is empty.
    EXPECT_EQ(rx.recv_timeout(10ms).value(), 2);
    EXPECT_EQ(rx.try_recv().error(), ch::TryRecvError::Disconnected);
}

TEST(Channel, DisconnectionWaitsForEverySender)
{
    auto [tx, rx] = ch::bounded<int>(4);
    auto copy = tx;
    ASSERT_TRUE(tx.try_send(1));
    {
        auto gone = std::move(tx);
    }
    EXPECT_EQ(rx.try_recv().value(), 1);
    // A timeout, not a disconnection, because the copy is still alive.
    EXPECT_EQ(rx.recv_timeout(10ms).error(), ch::RecvTimeoutError::Timeout);
    ASSERT_TRUE(copy.try_send(2));
    {
        auto gone = std::move(copy);
    }
    EXPECT_EQ(rx.recv().value(), 2);
    EXPECT_EQ(rx.recv().error(), ch::RecvError::Disconnected);
    EXPECT_EQ(rx.try_recv().error(), ch::TryRecvError::Disconnected);
    // Even a one-hour wait returns at once once the channel is disconnected and empty.
    EXPECT_EQ(rx.recv_timeout(1h).error(), ch::RecvTimeoutError::Disconnected);
}

TEST(Channel, BlockedReceiverWakesWhenTheLastSenderLeaves)
{
    auto [tx, rx] = ch::bounded<int>(1);
    // The receiver moves into the thread and blocks in recv; the 20 ms pause gives it time to
    // block before the sender is dropped.
    std::thread receiver(
        [rx = std::move(rx)]() mutable { EXPECT_EQ(rx.recv().error(), ch::RecvError::Disconnected); });
    std::this_thread::sleep_for(20ms);
    {
        auto gone = std::move(tx);
    }
    receiver.join();
}

TEST(Channel, SendBlocksAtCapacityAndResumesAfterADrain)
{
    constexpr int kCapacity = 128;
    auto [tx, rx] = ch::bounded<int>(kCapacity);
    std::atomic<int> sent {0};
    std::thread producer([tx = std::move(tx), &sent]() mutable {
        // The loop sends kCapacity + 1 items, 129 here: 128 fill the queue and the last blocks.
        for (int i = 0; i <= kCapacity; ++i) {
            ASSERT_TRUE(tx.send(i));
            ++sent;
        }
    });
    ASSERT_TRUE(eventually([&] { return sent == kCapacity; }));
    std::this_thread::sleep_for(50ms);
    // After 50 ms more the count must still be 128, showing the send past capacity is waiting.
    EXPECT_EQ(sent, kCapacity) << "the send past capacity must wait";
    // One receive frees a slot, so the blocked send completes and the producer can finish.
    EXPECT_EQ(rx.recv().value(), 0);
    producer.join();
    EXPECT_EQ(sent, kCapacity + 1);
    for (int i = 1; i <= kCapacity; ++i) {
        EXPECT_EQ(rx.try_recv().value(), i);
    }
}

TEST(Channel, BlockedSenderFailsWhenTheReceiverLeaves)
{
    // A move-only value shows that a failed send hands back the same owned object, here holding 2.
    auto [tx, rx] = ch::bounded<std::unique_ptr<int>>(1);
    ASSERT_TRUE(tx.try_send(std::make_unique<int>(1)));
    std::thread producer([tx = std::move(tx)]() mutable {
        auto result = tx.send(std::make_unique<int>(2));
        ASSERT_FALSE(result);
        EXPECT_EQ(*result.error().value, 2);
    });
    std::this_thread::sleep_for(20ms);
    {
        auto gone = std::move(rx);
    }
    producer.join();
}

TEST(Channel, ManyProducersKeepTheirOwnOrder)
{
    constexpr int kProducers = 4;
    constexpr int kItems = 2000;
    // Only eight slots for four producers, so sends block often; each item is a (producer, index)
    // pair.
    auto [tx, rx] = ch::bounded<std::pair<int, int>>(8);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([tx, p]() mutable {
            for (int i = 0; i < kItems; ++i) {
                ASSERT_TRUE(tx.send({p, i}));
            }
        });
    }
    {
        // Each producer holds its own copy of the sender, so dropping this one lets recv end only
        // when every producer has finished.
        auto gone = std::move(tx);
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    // A counter per producer checks that each producer's items arrive in its own send order,
    // though different producers' items interleave.
    while (auto item = rx.recv()) {
        EXPECT_EQ(item->second, next[static_cast<std::size_t>(item->first)]++);
        ++received;
    }
    for (auto& producer : producers) {
        producer.join();
    }
    // 4 producers times 2000 items is 8000 items received.
    EXPECT_EQ(received, kProducers * kItems);
}

TEST(Channel, UnboundedNeverReportsFull)
{
    auto [tx, rx] = ch::unbounded<int>();
    for (int i = 0; i < 10'000; ++i) {
        ASSERT_TRUE(tx.try_send(i));
    }
    for (int i = 0; i < 10'000; ++i) {
        ASSERT_EQ(rx.try_recv().value(), i);
    }
}

TEST(Channel, DroppingTheReceiverReleasesQueuedItems)
{
    // While queued, the pointer has two owners, the test and the queue; dropping the receiver
    // releases the queued copy even though the sender is still alive, bringing the count back to
    // 1.
    auto tracker = std::make_shared<int>(0);
    auto [tx, rx] = ch::bounded<std::shared_ptr<int>>(4);
    ASSERT_TRUE(tx.try_send(tracker));
    EXPECT_EQ(tracker.use_count(), 2);
    {
        auto gone = std::move(rx);
    }
    EXPECT_EQ(tracker.use_count(), 1);
}

} // namespace
