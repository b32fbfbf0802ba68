#pragma once

#include <atomic>
#include <cstdint>

#include "VelkSurfaceExport.h"

// The process-wide progress service: progress bars and the tasks inside them, their positions, and the host's
// cancellation request. A host sees it all through a Listener that it installs; with none installed the
// service is disabled and reports nothing.
//
// Every call is safe from several threads at once (contour generation ticks from worker tasks): the shared
// Data is atomic and the listener's calls are serialised. Starts and ends nest: each setProgressEnd closes
// the bar or task opened last and gives the enclosing one back its counter and modulus.
class VELK_EXPORT VelkProgress {
public:
    // What the host sees. Texts are valid for the duration of the call only. The calls come one at a time,
    // from whichever thread reports; a listener may call back into VelkProgress.
    class VELK_EXPORT Listener {
    public:
        virtual ~Listener();
        virtual void progressStarted(const wchar_t* title, std::uint32_t total);
        virtual void taskStarted(const wchar_t* text, std::uint32_t total);
        virtual void titleChanged(const wchar_t* title);
        virtual void prefixChanged(const wchar_t* prefix);
        virtual void statusChanged(std::uint32_t position);
        virtual void taskStatusChanged(std::uint32_t position);
        virtual void ended();           // the bar or task opened last was closed
        virtual bool cancelRequested(); // true asks the running operation to stop
    };

    // The service's shared state. Callers advance the two counters; the service sets the rest. Time stamps
    // are nanoseconds of the steady clock (nowNs), 0 before the first report of the bar or task.
    struct Data {
        std::atomic<std::uint32_t> statusCounter{0};
        std::atomic<std::uint32_t> taskCounter{0};
        std::atomic<bool> enabled{false};      // a listener is installed
        std::atomic<std::uint32_t> modulus{1}; // report every modulus-th item; never 0
        std::atomic<std::int64_t> lastStatusNs{0};
        std::atomic<std::int64_t> lastTaskStatusNs{0};
        std::atomic<std::int64_t> lastCancelPollNs{0};
    };

    static constexpr std::int64_t kTaskReportIntervalNs = 500'000'000;
    static constexpr std::int64_t kStatusReportIntervalNs = 250'000'000;
    static constexpr std::int64_t kCancelPollIntervalNs = 250'000'000;

    VelkProgress() = delete;

    // Installs the host's listener (null removes it) and returns the previous one, which is not called again once
    // this returns; the service does not own listeners.
    static Listener* setListener(Listener* listener);

    static Data& data();
    static std::int64_t nowNs(); // the steady clock in nanoseconds

    // Texts may be null (shown as empty). modulus is the reporting step of the ticks (0 counts as 1).
    static void setProgressStart(const wchar_t* title, std::uint32_t total, std::uint32_t modulus = 1);
    static void setProgressTitle(const wchar_t* title);
    static void setProgressTaskStart(const wchar_t* text, std::uint32_t total, std::uint32_t modulus = 1);
    static void setPrefixTask(const wchar_t* prefix);
    static void setProgressStatus(std::uint32_t position);
    static void setProgressTaskStatus(std::uint32_t position);
    static void setProgressEnd(); // closes the bar or task opened last; nothing when none is open

    static bool ll_isProgressCanceled();
    static bool ll_isProgressTaskCanceled();
    // Report the current status (task) counter, then ask for cancellation.
    static bool ll_incProgressStatusWithCancel();
    static bool ll_incProgressTaskStatusWithCancel();

    // The tick made once per handled item: when enabled, advance the counter; when its value before the step
    // is a multiple of the modulus and the interval has passed since the last report, report the new value.
    static void tickTask();             // task counter, 0.5 s, setProgressTaskStatus
    static void tickStatus();           // status counter, 0.25 s, setProgressStatus
    static bool tickTaskWithCancel();   // as tickTask, reporting with ll_incProgressTaskStatusWithCancel
    static bool tickStatusWithCancel(); // as tickStatus, reporting with ll_incProgressStatusWithCancel
    // Asks for cancellation when enabled and the interval has passed since the last poll; false otherwise.
    static bool pollCanceled(std::int64_t minIntervalNs = kCancelPollIntervalNs);
};

// Closes one progress bar or task when the scope ends, whichever way it ends; a disarmed guard does nothing.
class VelkProgressEndGuard {
public:
    explicit VelkProgressEndGuard(bool armed = true) : m_armed(armed) {}
    ~VelkProgressEndGuard()
    {
        if (m_armed) VelkProgress::setProgressEnd();
    }
    VelkProgressEndGuard(const VelkProgressEndGuard&) = delete;
    VelkProgressEndGuard& operator=(const VelkProgressEndGuard&) = delete;

private:
    bool m_armed;
};
