#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "batch/BatchQueues.h"
#include "batch/BatchRunner.h"

namespace quarrow {
namespace {

TEST(ClaimQueue, InLockstepTheNextEntryWaitsForTheWindowsRelease) {
    ClaimQueue q;
    q.reset({0, 1, 2}, true);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 0);
    EXPECT_FALSE(q.ready());  // entry 1 waits until entry 0 is applied and released
    q.release(1);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 1);
    q.release(0);  // a release never goes back
    EXPECT_EQ(q.released(), 1);
    EXPECT_FALSE(q.ready());
    q.release(2);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 2);
    EXPECT_TRUE(q.exhausted());
    EXPECT_TRUE(q.ready());  // nothing left: the worker may look and leave
}

TEST(ClaimQueue, SeveralWorkersClaimInOrderWithoutWaiting) {
    ClaimQueue q;
    q.reset({1, 0, 2}, false);
    for (int expected : {1, 0, 2}) {
        ASSERT_TRUE(q.ready());
        EXPECT_EQ(q.claim(), expected);
    }
    EXPECT_TRUE(q.exhausted());
}

TEST(ClaimQueue, AChainedEntryWaitsForItsPredecessorWhileTheOthersAreClaimed) {
    // 0 -> 3 -> 4 form a chain; 1, 2 and 5 are free. The order puts the chain's head first.
    ClaimQueue q;
    q.reset({0, 5, 1, 3, 2, 4}, false, {-1, -1, -1, 0, 3, -1});
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 0);
    // 3 and 4 are held back: the free ones come in their order meanwhile.
    for (int expected : {5, 1, 2}) {
        ASSERT_TRUE(q.ready());
        EXPECT_EQ(q.claim(), expected);
    }
    EXPECT_FALSE(q.exhausted());
    EXPECT_FALSE(q.ready()) << "entry 3 would start before entry 0 has ended";
    q.stepEnded(5);  // a free entry's end releases nothing
    EXPECT_FALSE(q.ready());
    q.stepEnded(0);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 3);
    EXPECT_FALSE(q.ready());
    q.stepEnded(3);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 4);
    EXPECT_TRUE(q.exhausted());
    EXPECT_TRUE(q.ready());
}

TEST(ClaimQueue, AReleasedChainMemberComesBeforeTheFreeEntriesLeft) {
    ClaimQueue q;
    q.reset({0, 1, 2, 3}, false, {-1, -1, 0, -1});
    EXPECT_EQ(q.claim(), 0);
    q.stepEnded(0);
    EXPECT_EQ(q.claim(), 2);  // the chain is the longest path
    EXPECT_EQ(q.claim(), 1);
    EXPECT_EQ(q.claim(), 3);
    EXPECT_TRUE(q.exhausted());
}

TEST(ClaimQueue, InLockstepChainsNeedNoHolding) {
    // One worker runs the batch in its order, which keeps every chain.
    ClaimQueue q;
    q.reset({0, 1, 2}, true, {-1, 0, 1});
    EXPECT_EQ(q.claim(), 0);
    q.release(1);
    ASSERT_TRUE(q.ready());
    EXPECT_EQ(q.claim(), 1);
    q.release(2);
    EXPECT_EQ(q.claim(), 2);
    EXPECT_TRUE(q.exhausted());
}

TEST(QuestionDesk, QuestionsAreAnsweredOnceInTheOrderTheyCameAndCancelOnceClosed) {
    std::mutex m;
    std::condition_variable cv;
    QuestionDesk desk;
    std::vector<MsgAnswer> answers(3, MsgAnswer::Ok);
    std::vector<std::thread> workers;
    int posted = 0;
    for (int w = 0; w < 2; ++w) {
        // One after the other, so that their order is known.
        workers.emplace_back([&, w] {
            std::unique_lock lock(m);
            answers[size_t(w)] = desk.ask(lock, cv, [w] { return int(w == 0 ? MsgAnswer::Yes : MsgAnswer::No); },
                                          [&] {
                                              std::lock_guard l(m);
                                              ++posted;
                                              cv.notify_all();
                                          });
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return posted == w + 1; });
    }
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(desk.pending());
    }
    std::vector<int> asked;
    for (;;) {
        const std::function<int()>* q = nullptr;
        {
            std::lock_guard lock(m);
            q = desk.next();
        }
        if (!q) break;
        const int answer = (*q)();
        asked.push_back(answer);
        {
            std::lock_guard lock(m);
            desk.answer(answer);
        }
        cv.notify_all();
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(asked, (std::vector<int>{int(MsgAnswer::Yes), int(MsgAnswer::No)}));
    EXPECT_EQ(answers[0], MsgAnswer::Yes);
    EXPECT_EQ(answers[1], MsgAnswer::No);

    // A worker still waiting when the batch goes is answered Cancel; a later one at once.
    std::thread late([&] {
        std::unique_lock lock(m);
        answers[2] = desk.ask(lock, cv, [] { return int(MsgAnswer::Yes); }, [&] {
            std::lock_guard l(m);
            ++posted;
            cv.notify_all();
        });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return posted == 3; });
        desk.close();
    }
    cv.notify_all();
    late.join();
    EXPECT_EQ(answers[2], MsgAnswer::Cancel);
    std::unique_lock lock(m);
    EXPECT_EQ(desk.ask(lock, cv, [] { return int(MsgAnswer::Yes); }, [] {}), MsgAnswer::Cancel);
    EXPECT_FALSE(desk.pending());
}

TEST(RecordSlots, RecordsAreAppliedInBatchOrderAndTheirHeldCostIsKnownUntilGivenBack) {
    RecordSlots records;
    records.reset(3);
    records.markStarted(1, 500);
    records.markStarted(0, 0);
    records.put(1, std::make_unique<ArchiveRecord>());
    EXPECT_EQ(records.ready(), -1);        // entry 0 is not done: nothing is applied yet
    EXPECT_FALSE(records.soonFreed());     // nor will entry 1's rows come back before it
    records.put(0, std::make_unique<ArchiveRecord>());
    EXPECT_TRUE(records.soonFreed());      // now both are about to be applied
    ASSERT_EQ(records.ready(), 0);
    EXPECT_NE(records.takeApplied(0), nullptr);
    ASSERT_EQ(records.ready(), 1);
    std::unique_ptr<ArchiveRecord> done = records.takeApplied(1);
    EXPECT_NE(done, nullptr);
    EXPECT_EQ(records.applied(), 2);
    EXPECT_TRUE(records.soonFreed());  // being freed until given back
    records.givenBack();
    EXPECT_FALSE(records.soonFreed());
    EXPECT_FALSE(records.allStarted());  // entry 2 was never started (an abort)
    records.closeAll();
    EXPECT_EQ(records.applied(), 3);
    EXPECT_EQ(records.ready(), -1);
}

TEST(RecordSlots, EachStatusIsShownOnce) {
    RecordSlots records;
    records.reset(1);
    records.addStatus(0, QStringLiteral("Testing a.zip"));
    EXPECT_EQ(records.unshownStatuses(0), QStringList{QStringLiteral("Testing a.zip")});
    EXPECT_TRUE(records.unshownStatuses(0).isEmpty());
    records.addStatus(0, QStringLiteral("Verifying a.zip"));
    EXPECT_EQ(records.unshownStatuses(0), QStringList{QStringLiteral("Verifying a.zip")});
}

}  // namespace
}  // namespace quarrow
