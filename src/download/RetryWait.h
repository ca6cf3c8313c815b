#pragma once
// The pause between two attempts of a download, as every downloader takes it.

#include <functional>

#include "download/RetryPolicy.h"
#include "download/StopSignal.h"

namespace retry_wait {

// Asks `schedule` for the wait after a failed attempt whose last answer was
// `answer`, tells `busy` (seconds until the next attempt) when the server said
// it is busy, and waits. False when no attempt is to follow: the answer is
// one no retry changes, the download's waiting time is spent, or the
// downloader is being torn down.
bool Before(retry_policy::Schedule& schedule, const retry_policy::Answer& answer, StopSignal& stop,
            const std::function<void(double seconds)>& busy);

// The value of a download's final failure: the HTTP status when the server
// refused for good (so that the user is told so), else the attempt's result.
double FailureValue(int result, const retry_policy::Answer& answer);

}  // namespace retry_wait
