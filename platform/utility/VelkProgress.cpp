/*
 * Tracks nested progress bars and tasks for the whole process and passes their positions to the
 * host's listener. Ticks advance atomic counters without the lock and enter the locked reporting
 * calls only when a count test and a time test both pass. A start pushes the current counter,
 * modulus and report time onto a stack and resets them; an end pops and restores them, so the two
 * must pair up. Cancellation is the listener's answer, returned to the running operation as a
 * boolean.
 */
#include "platform/utility/VelkProgress.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// What a start replaced, given back when its bar or task ends.
struct OpenLevel {
    bool isTask;
    std::uint32_t savedCounter; // the status counter for a bar, the task counter for a task
    std::uint32_t savedModulus;
    std::int64_t savedLastReportNs;
};

// Recursive, so that a listener may call back into the service from inside a notification.
struct ProgressState {
    std::recursive_mutex mutex;
    VelkProgress::Listener* listener = nullptr;
    std::vector<OpenLevel> open;
};

ProgressState& state()
{
    static ProgressState s;
    return s;
}

// Constant initialisation makes the data ready before any dynamic initialiser runs.
constinit VelkProgress::Data g_data;

const wchar_t* orEmpty(const wchar_t* text)
{
    return text ? text : L"";
}

// Advances the counter; true when the value before the step is a multiple of the modulus and the interval has
// passed since the last report. advanced receives the new value.
bool advanceAndCheckDue(std::atomic<std::uint32_t>& counter, const std::atomic<std::int64_t>& lastReportNs,
                        std::int64_t intervalNs, std::uint32_t& advanced)
{
    auto& d = g_data;
    // Without a listener the counters stand still and a tick ends after one atomic load.
    if (!d.enabled.load()) return false;
    // The atomic step gives concurrent ticks different values, so they do not all find the same
    // multiple.
    const std::uint32_t before = counter.fetch_add(1);
    advanced = before + 1;
    // With a modulus of 100, the values 0, 100 and 200 pass and would be reported as 1, 101 and
    // 201.
    if (before % std::max<std::uint32_t>(d.modulus.load(), 1) != 0) return false;
    // A multiple that comes too early is skipped, so the next chance is a whole modulus later.
    return VelkProgress::nowNs() - lastReportNs.load() >= intervalNs;
}

// Callers hold the state's lock, which guards the stack.
void openLevel(bool isTask, std::uint32_t modulus)
{
    auto& d = g_data;
    auto& counter = isTask ? d.taskCounter : d.statusCounter;
    auto& lastReport = isTask ? d.lastTaskStatusNs : d.lastStatusNs;
    // Saved before the stores below overwrite the values that the end has to restore.
    state().open.push_back({isTask, counter.load(), d.modulus.load(), lastReport.load()});
    counter.store(0);
    lastReport.store(0);
    // Bars and tasks share one modulus, so a task's value also governs status ticks until the task
    // ends.
    d.modulus.store(std::max<std::uint32_t>(modulus, 1));
    // Zero makes the last poll look long past, so a new level need not wait out the old interval.
    d.lastCancelPollNs.store(0);
}

} // namespace

// The empty defaults let a host override only the calls it needs.
VelkProgress::Listener::~Listener() = default;
void VelkProgress::Listener::progressStarted(const wchar_t*, std::uint32_t) {}
void VelkProgress::Listener::taskStarted(const wchar_t*, std::uint32_t) {}
void VelkProgress::Listener::titleChanged(const wchar_t*) {}
void VelkProgress::Listener::prefixChanged(const wchar_t*) {}
void VelkProgress::Listener::statusChanged(std::uint32_t) {}
void VelkProgress::Listener::taskStatusChanged(std::uint32_t) {}
void VelkProgress::Listener::ended() {}
bool VelkProgress::Listener::cancelRequested()
{
    return false;
}

VelkProgress::Listener* VelkProgress::setListener(Listener* listener)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    Listener* previous = s.listener;
    s.listener = listener;
    // Mirrors the listener's presence, so that ticks can test it without taking the lock.
    g_data.enabled.store(listener != nullptr);
    return previous;
}

VelkProgress::Data& VelkProgress::data()
{
    return g_data;
}

std::int64_t VelkProgress::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void VelkProgress::setProgressStart(const wchar_t* title, std::uint32_t total, std::uint32_t modulus)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    // The level is opened even without a listener, so that ends still match their starts if one is
    // installed midway.
    openLevel(false, modulus);
    if (s.listener) s.listener->progressStarted(orEmpty(title), total);
}

void VelkProgress::setProgressTitle(const wchar_t* title)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.listener && !s.open.empty()) s.listener->titleChanged(orEmpty(title));
}

void VelkProgress::setProgressTaskStart(const wchar_t* text, std::uint32_t total, std::uint32_t modulus)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    openLevel(true, modulus);
    if (s.listener) s.listener->taskStarted(orEmpty(text), total);
}

void VelkProgress::setPrefixTask(const wchar_t* prefix)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    if (s.listener) s.listener->prefixChanged(orEmpty(prefix));
}

void VelkProgress::setProgressStatus(std::uint32_t position)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    // Stamped before the listener runs, so that ticks on other threads are not due again while it
    // is still busy.
    g_data.lastStatusNs.store(nowNs());
    if (s.listener && !s.open.empty()) s.listener->statusChanged(position);
}

void VelkProgress::setProgressTaskStatus(std::uint32_t position)
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    g_data.lastTaskStatusNs.store(nowNs());
    if (s.listener && !s.open.empty()) s.listener->taskStatusChanged(position);
}

void VelkProgress::setProgressEnd()
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    // A surplus end changes nothing and notifies nobody.
    if (s.open.empty()) return;
    // Copied, because pop_back destroys the element.
    const OpenLevel level = s.open.back();
    s.open.pop_back();
    (level.isTask ? g_data.taskCounter : g_data.statusCounter).store(level.savedCounter);
    (level.isTask ? g_data.lastTaskStatusNs : g_data.lastStatusNs).store(level.savedLastReportNs);
    g_data.modulus.store(level.savedModulus);
    // Notified last, so a listener that reads the data here finds the enclosing level's values.
    if (s.listener) s.listener->ended();
}

bool VelkProgress::ll_isProgressCanceled()
{
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    g_data.lastCancelPollNs.store(nowNs());
    // With no listener, nothing is ever cancelled.
    return s.listener && s.listener->cancelRequested();
}

bool VelkProgress::ll_isProgressTaskCanceled()
{
    // The host has a single cancel request, which covers bars and tasks alike.
    return ll_isProgressCanceled();
}

bool VelkProgress::ll_incProgressStatusWithCancel()
{
    setProgressStatus(g_data.statusCounter.load());
    return ll_isProgressCanceled();
}

bool VelkProgress::ll_incProgressTaskStatusWithCancel()
{
    // Reads the counter afresh, so the position may already include ticks from other threads.
    setProgressTaskStatus(g_data.taskCounter.load());
    return ll_isProgressTaskCanceled();
}

void VelkProgress::tickTask()
{
    std::uint32_t advanced = 0;
    if (advanceAndCheckDue(g_data.taskCounter, g_data.lastTaskStatusNs, kTaskReportIntervalNs, advanced))
        setProgressTaskStatus(advanced);
}

void VelkProgress::tickStatus()
{
    std::uint32_t advanced = 0;
    if (advanceAndCheckDue(g_data.statusCounter, g_data.lastStatusNs, kStatusReportIntervalNs, advanced))
        setProgressStatus(advanced);
}

bool VelkProgress::tickTaskWithCancel()
{
    std::uint32_t advanced = 0;
    // False also means that no report was due, so a cancel request is noticed only at a later due
    // tick.
    return advanceAndCheckDue(g_data.taskCounter, g_data.lastTaskStatusNs, kTaskReportIntervalNs, advanced) &&
           ll_incProgressTaskStatusWithCancel();
}

bool VelkProgress::tickStatusWithCancel()
{
    std::uint32_t advanced = 0;
    return advanceAndCheckDue(g_data.statusCounter, g_data.lastStatusNs, kStatusReportIntervalNs, advanced) &&
           ll_incProgressStatusWithCancel();
}

bool VelkProgress::pollCanceled(std::int64_t minIntervalNs)
{
    if (!g_data.enabled.load()) return false;
    // Tested without the lock, so two threads may both pass and ask one after the other.
    if (nowNs() - g_data.lastCancelPollNs.load() < minIntervalNs) return false;
    return ll_isProgressCanceled();
}
