/*
 * One process-wide set of report hooks, built on first use.
 */
#include "ui/MainWndReports.h"

MainWndReports& MainWndReportPoints() {
    static MainWndReports points;
    return points;
}
