/*
 * Drives the progress service through a listener that logs each notification as a line of text, so
 * that tests can compare whole sequences. The installed listener and the counters behind
 * VelkProgress::data() are static state shared by the tests, so the fixture sets and clears the
 * listener around each test, and each test closes the starts it opened. Ticks count items and
 * report only when the modulus and the time interval allow it; cancellation polls have an interval
 * as well.
 */
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utility/VelkProgress.h"

namespace {

// Records what the host would see, one line per notification, and checks that no two notifications overlap.
class RecordingListener : public VelkProgress::Listener {
public:
    void progressStarted(const wchar_t* title, std::uint32_t total) override
    {
        record(L"start " + std::wstring(title) + L" " + std::to_wstring(total));
    }
    void taskStarted(const wchar_t* text, std::uint32_t total) override
    {
        record(L"task " + std::wstring(text) + L" " + std::to_wstring(total));
    }
    void titleChanged(const wchar_t* title) override { record(L"title " + std::wstring(title)); }
    void prefixChanged(const wchar_t* prefix) override { record(L"prefix " + std::wstring(prefix)); }
    void statusChanged(std::uint32_t position) override { record(L"status " + std::to_wstring(position)); }
    void taskStatusChanged(std::uint32_t position) override
    {
        record(L"taskStatus " + std::to_wstring(position));
        taskStatuses.push_back(position);
    }
    void ended() override { record(L"end"); }
    bool cancelRequested() override
    {
        record(L"cancel?");
        return cancel.load();
    }

    std::vector<std::wstring> events;
    std::vector<std::uint32_t> taskStatuses;
    std::atomic<bool> cancel{false};
    std::atomic<bool> overlapped{false};

private:
    void record(std::wstring line)
    {
        // exchange returns the old value, so true means another thread is still between here and
        // the reset below. The events vector has no lock of its own and relies on the service to
        // call the listener one notification at a time.
        if (m_inside.exchange(true)) overlapped = true;
        events.push_back(std::move(line));
        m_inside = false;
    }
    std::atomic<bool> m_inside{false};
};

// Installs the listener for one test and removes it again.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { VelkProgress::setListener(&listener); }
    // Runs even when a test stops at an ASSERT, so the service does not keep a pointer to a
    // listener that is destroyed with the fixture.
    void TearDown() override { VelkProgress::setListener(nullptr); }
    RecordingListener listener;
};

TEST_F(ProgressTest, ListenerSeesStartsStatusesTitlesAndEndsInOrder)
{
    VelkProgress::setProgressStart(L"Contours", 4);
    VelkProgress::setProgressTitle(L"Smoothing");
    VelkProgress::setProgressTaskStart(L"Step 1", 100, 10);
    VelkProgress::setPrefixTask(L"Pass:");
    VelkProgress::setProgressTaskStatus(50);
    // Closes the task only. The bar around it stays open, which is why the next status is still
    // shown.
    VelkProgress::setProgressEnd();
    VelkProgress::setProgressStatus(1);
    VelkProgress::setProgressEnd();
    VelkProgress::setProgressEnd();     // nothing open: ignored
    VelkProgress::setProgressStatus(2); // nothing open: not shown
    const std::vector<std::wstring> want = {L"start Contours 4", L"title Smoothing",
                                            L"task Step 1 100",  L"prefix Pass:",
                                            L"taskStatus 50",    L"end",
                                            L"status 1",         L"end"};
    EXPECT_EQ(listener.events, want);
}

TEST_F(ProgressTest, NestedStartsGiveTheEnclosingCounterAndModulusBack)
{
    auto& d = VelkProgress::data();
    EXPECT_TRUE(d.enabled);
    VelkProgress::setProgressStart(nullptr, 10, 10);
    // Changes the counter directly through data(), giving the outer bar a value that the nested
    // one must set aside and restore.
    d.statusCounter += 3;
    VelkProgress::setProgressTaskStart(L"inner", 5, 0);
    EXPECT_EQ(d.modulus, 1u); // 0 counts as 1
    EXPECT_EQ(d.taskCounter, 0u);
    // A second bar inside the task. Its counter starts at 0 and the outer 3 comes back when it
    // ends, while the modulus of 10 returns only once the task ends too.
    VelkProgress::setProgressStart(L"nested bar", 2);
    EXPECT_EQ(d.statusCounter, 0u);
    VelkProgress::setProgressEnd();
    EXPECT_EQ(d.statusCounter, 3u);
    VelkProgress::setProgressEnd();
    EXPECT_EQ(d.modulus, 10u);
    VelkProgress::setProgressEnd();
    // Two spaces, because the null title arrives as an empty string. The listener needs that,
    // since a std::wstring cannot be built from a null pointer.
    EXPECT_EQ(listener.events.front(), L"start  10");
}

TEST_F(ProgressTest, TaskTickReportsOnMultiplesOfTheModulusAtMostEveryHalfSecond)
{
    VelkProgress::setProgressTaskStart(L"points", 1000, 10);
    for (int item = 0; item < 1000; ++item) VelkProgress::tickTask();
    EXPECT_EQ(VelkProgress::data().taskCounter, 1000u);
    // The first item reports at once; the rest of this fast loop falls inside the half second, unless the
    // machine stalls, and even then only on the modulus.
    ASSERT_FALSE(listener.taskStatuses.empty());
    EXPECT_EQ(listener.taskStatuses.front(), 1u);
    // Due positions run 1, 11, 21 up to 991, because the first item of each ten is the one
    // reported. That makes 100 at most, however slow the machine is.
    EXPECT_LE(listener.taskStatuses.size(), 100u);
    for (const auto position : listener.taskStatuses) EXPECT_EQ(position % 10, 1u);
    EXPECT_GT(VelkProgress::data().lastTaskStatusNs, 0);
    VelkProgress::setProgressEnd();
}

TEST_F(ProgressTest, CancellationIsAskedOfTheListenerAndPolledAtIntervals)
{
    VelkProgress::setProgressStart(L"refining", 100, 1);
    EXPECT_FALSE(VelkProgress::ll_isProgressCanceled());
    listener.cancel = true;
    // Asks the listener at once, whatever the interval, and the time of this question also holds
    // back the pollCanceled() that follows.
    EXPECT_TRUE(VelkProgress::ll_isProgressTaskCanceled());
    EXPECT_FALSE(VelkProgress::pollCanceled()); // asked just now: the interval has not passed
    EXPECT_TRUE(VelkProgress::pollCanceled(0));
    VelkProgress::setProgressTaskStart(L"task", 10);
    EXPECT_TRUE(VelkProgress::tickTaskWithCancel());  // first item of a task reports and polls
    // The listener would still say yes here, so false means not asked rather than not cancelled.
    EXPECT_FALSE(VelkProgress::tickTaskWithCancel()); // not due: no poll, no answer
    VelkProgress::setProgressEnd();
    EXPECT_TRUE(VelkProgress::tickStatusWithCancel());
    // The question is the last event, so a due tick reports its status first and asks about
    // cancellation afterwards.
    EXPECT_EQ(listener.events.back(), L"cancel?");
    VelkProgress::setProgressEnd();
}

// Runs without the fixture, so no listener is set. The ticks leave both counters at 0 because a
// disabled service does not count, yet the start is still paired with an end.
TEST(Progress, WithoutAListenerTheServiceIsDisabledAndSilent)
{
    auto& d = VelkProgress::data();
    EXPECT_FALSE(d.enabled);
    VelkProgress::setProgressTaskStart(L"task", 10, 2);
    VelkProgress::tickTask();
    VelkProgress::tickStatus();
    EXPECT_EQ(d.taskCounter, 0u);
    EXPECT_EQ(d.statusCounter, 0u);
    EXPECT_FALSE(VelkProgress::ll_isProgressCanceled());
    EXPECT_FALSE(VelkProgress::pollCanceled(0));
    VelkProgress::setProgressEnd();
}

TEST_F(ProgressTest, TicksAndPollsFromSeveralThreadsCountEveryItemAndNeverOverlap)
{
    constexpr int kThreads = 8;
    constexpr int kItems = 20000;
    VelkProgress::setProgressStart(L"levels", kThreads);
    VelkProgress::setProgressTaskStart(L"tracing", kThreads * kItems, 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([] {
            // Eight threads with 20000 items each must bring the task counter to exactly 160000; a
            // lost increment would show as a smaller number. The explicit statuses report a
            // position without setting that counter, and the polls with interval 0 add listener
            // calls that could collide.
            for (int item = 0; item < kItems; ++item) {
                VelkProgress::tickTask();
                if (item % 1000 == 0) {
                    VelkProgress::setProgressTaskStatus(static_cast<std::uint32_t>(item));
                    (void)VelkProgress::pollCanceled(0);
                }
            }
            VelkProgress::tickStatus();
        });
    }
    // The counters and the listener's plain members are read only after every worker has finished.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(VelkProgress::data().taskCounter, static_cast<std::uint32_t>(kThreads * kItems));
    EXPECT_EQ(VelkProgress::data().statusCounter, static_cast<std::uint32_t>(kThreads));
    EXPECT_FALSE(listener.overlapped);
    VelkProgress::setProgressEnd();
    VelkProgress::setProgressEnd();
    EXPECT_EQ(listener.events.back(), L"end");
}

TEST_F(ProgressTest, EndGuardClosesOnlyWhenArmed)
{
    {
        VelkProgress::setProgressTaskStart(L"task", 1);
        // Guards are destroyed in reverse order: the disarmed one does nothing, then this one ends
        // the task, which gives a single end event.
        const VelkProgressEndGuard end;
        const VelkProgressEndGuard disarmed(false);
    }
    EXPECT_EQ(listener.events, (std::vector<std::wstring>{L"task task 1", L"end"}));
}

} // namespace
