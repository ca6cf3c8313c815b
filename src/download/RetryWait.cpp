/*
 * Joins a retry schedule to a downloader's stop signal: Before asks the schedule for the next
 * wait, reports it when the server imposed it, and pauses. FailureValue picks the number reported
 * when the download gives up.
 */
#include "download/RetryWait.h"

#include "utils/Log.h"

namespace retry_wait {

bool Before(retry_policy::Schedule& schedule, const retry_policy::Answer& answer, StopSignal& stop,
            const std::function<void(double seconds)>& busy) {
    const std::optional<retry_policy::milliseconds> delay = schedule.Next(answer);
    if (!delay) {
        LEXIVAR_LOG(L"no further attempt: HTTP %ld, %lld ms waited", answer.status,
                    static_cast<long long>(schedule.Waited().count()));
        return false;
    }
    // A wait that follows Retry-After is reported even when the status is neither 429 nor 503.
    if (busy && (schedule.ServerAskedToWait() || retry_policy::IsBusy(answer.status)))
        busy(static_cast<double>(delay->count()) / 1000.0);
    return stop.Pause(*delay);
}

double FailureValue(int result, const retry_policy::Answer& answer) {
    return retry_policy::IsPermanent(answer.status) ? static_cast<double>(answer.status)
                                                    : static_cast<double>(result);
}

}  // namespace retry_wait
