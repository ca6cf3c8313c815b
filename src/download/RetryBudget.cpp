/*
 * Both loops call `attempt` until it returns 0, returns a write failure, or runs out of budget,
 * calling `beforeRetry` between attempts. They differ only in whether a failure is charged before
 * or after the budget is checked.
 */
#include "download/RetryBudget.h"

#include "download/FailureReason.h"

namespace retry_budget {

int RetrySingleStream(const std::function<int()>& attempt, const std::function<bool(int)>& beforeRetry) {
    int budget = kBudget;
    int result = attempt();
    while (result != 0 && !download_report::IsWriteFailure(result)) {
        budget -= Cost(result);
        if (budget <= 0 || !beforeRetry(result)) return result;
        result = attempt();
    }
    return result;
}

int RetryPart(const std::function<int()>& attempt, const std::function<bool(int)>& beforeRetry) {
    int budget = kBudget;
    return RetryPart(attempt, beforeRetry, budget);
}

// A `budget` that is already at or below zero allows the first attempt only.
int RetryPart(const std::function<int()>& attempt, const std::function<bool(int)>& beforeRetry, int& budget) {
    int result = attempt();
    while (result != 0 && budget > 0 && !download_report::IsWriteFailure(result)) {
        if (!beforeRetry(result)) return result;
        budget -= Cost(result);
        result = attempt();
    }
    return result;
}

}  // namespace retry_budget
