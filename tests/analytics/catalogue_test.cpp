/*
 * Table-driven tests of UsageTracker's event catalogue, run on the TrackerTest fixture. start()
 * gives an initialised tracker, records() gives the JSON records sent so far, and flushThreads()
 * gives the flushes started so far. Each case makes one track call with fresh context properties,
 * then takes the last "track" record that call added. It checks that record's event name, the JSON
 * text of the listed keys, the keys that must be missing, the super properties, and whether a
 * flush started. Further tests check that invalid input throws ZrException with its exact message
 * and adds no record, and how UsageTrackerWrapper behaves on failures and on a tracker whose init
 * failed.
 */
#include <functional>

#include "analytics/UsageTrackerWrapper.h"
#include "analytics/ZrException.h"
#include "support/tracker_fixture.h"

namespace zerin::analytics::test {
namespace {

using Props = std::vector<std::pair<std::string, std::string>>;  // key, JSON text of the value

// dump() gives compact JSON text, so strings compare with their quotes ("\"btn\"") and numbers
// bare ("2", "12.5"). A missing key read through the non-const operator[] dumps as "null" and so
// fails the comparison.
std::string jsonText(const nlohmann::json& value) { return value.dump(); }

struct CatalogueCase {
    const char* what;
    // Receives the shared tracker and that case's context properties; the crash case ignores the
    // properties.
    std::function<void(UsageTracker&, const ZrContextProperties*)> call;
    const char* event;
    // Pairs of key and expected JSON text, as produced by jsonText.
    Props present;
    // Keys that must not appear in the record's properties at all.
    std::vector<std::string> absent;
    // Whether the call must start at least one new flush thread.
    bool flushes;
};

class CatalogueTest : public TrackerTest {};

TEST_F(CatalogueTest, EachOperationSendsItsEventWithItsKeys) {
    // Positional fields: the case expects zr_aname "a", zr_name "btn", zr_module "m", zr_tab_index
    // 2 and zr_tab_name "tab". Although the click type is Banner, zr_banner_index and
    // zr_banner_name must be absent.
    ZrEventClick click{
        "a", "btn", ZrClickType::Banner, "t", "m", "p", 2, "tab", std::nullopt, "",
    };
    ZrEventTask task{"", "大包下载完毕", "", 12.5f, ZrResult::Success};
    // With result Unknown and no elapsed time, the case expects both zr_task_result and
    // zr_task_elapsed to be left out.
    ZrEventTask unknownTask{"", "t", "", std::nullopt, ZrResult::Unknown};
    // Unlike the task, a share with result Unknown still sends zr_result as "Unknown".
    ZrEventShare share{"", "wx", "", "", ZrResult::Unknown};
    ZrEventFile file;
    file.aname = "open";
    file.io = ZrIoType::Input;
    // A size of zero is left out (zr_size absent), while a width of 640 is sent.
    file.size = 0;
    file.width = 640;
    ZrEventOrder order;
    order.zrSuitId = "s1";
    order.zrCurrency = ZrCurrency::USD;
    order.originalAmount = 20;
    order.paidAmount = 10;
    // Expected as zr_original_amount 20, zr_paid_amount 10 and zr_campaign_code 7, with no
    // zr_cur_paid_amount or zr_order_id.
    order.campaignCode = 7;
    ZrEventPayment payment;
    payment.zrOrderId = "o1";
    payment.currency = ZrCurrency::CNY;
    // 9.5 is exact in a float, so it dumps as "9.5" with no rounding noise; 12.5f for the task
    // works the same way.
    payment.paidAmount = 9.5f;
    payment.originalAmount = 10;
    payment.paidPlatform = ZrPaidPlatform::Paddle;
    payment.result = ZrResult::Fail;
    payment.iapType = ZrIapType::AutoRenewable;
    // Positional: the first field becomes $sf_msg_title, the fourth $sf_plan_id and the seventh
    // $sf_plan_type. The empty fields, such as the link, are expected absent.
    ZrAppOpenNotification note{"title", "", "", "plan", "", "", "type", ""};

    // Cases differ in which events carry $is_first_time: click, view, task and upgrade end do,
    // while uninstall and failed login must not.
    const CatalogueCase cases[] = {
        {"click",
         [&](auto& t, auto* p) { t.trackClick(click, p); },
         "ZrEventClick",
         {{"zr_name", "\"btn\""},
          {"zr_click_type", "\"Banner\""},
          {"zr_aname", "\"a\""},
          {"zr_module", "\"m\""},
          {"zr_tab_index", "2"},
          {"zr_tab_name", "\"tab\""},
          {"$is_first_time", "true"},
          {"zrc_ab", "\"IN\""}},
         {"zr_banner_index", "zr_banner_name"},
         false},
        {"view",
         [](auto& t, auto* p) {
             // The second field becomes zr_name; the empty ones (zr_aname, zr_title) must be left
             // out.
             t.trackView({"", "安装中", "", ""}, p);
         },
         "ZrEventView",
         {{"zr_name", "\"安装中\""}, {"$is_first_time", "true"}, {"zrc_ab", "\"IN\""}},
         {"zr_aname", "zr_title"},
         false},
        {"task",
         [&](auto& t, auto* p) { t.trackTask(task, p); },
         "ZrEventTask",
         {{"zr_task_name", "\"大包下载完毕\""},
          {"zr_task_elapsed", "12.5"},
          {"zr_task_result", "\"Success\""},
          {"$is_first_time", "true"},
          {"zrc_ab", "\"IN\""}},
         {"zr_reason", "zr_aname"},
         false},
        {"unknown task result",
         [&](auto& t, auto* p) { t.trackTask(unknownTask, p); },
         "ZrEventTask",
         {{"zr_task_name", "\"t\""}},
         {"zr_task_result", "zr_task_elapsed"},
         false},
        {"share",
         [&](auto& t, auto* p) { t.trackShare(share, p); },
         "ZrEventShare",
         {{"zr_channel", "\"wx\""}, {"zr_result", "\"Unknown\""}},
         {"zr_aname"},
         false},
        {"cashier",
         [](auto& t, auto* p) {
             // First and third fields map to zr_cashier_name and zr_subitem; the empty title is
             // dropped.
             t.trackCashier({"vip", "", "x"}, p);
         },
         "ZrEventCashier",
         {{"zr_cashier_name", "\"vip\""}, {"zr_subitem", "\"x\""}},
         {"zr_cashier_title"},
         false},
        {"file",
         [&](auto& t, auto* p) { t.trackFile(file, p); },
         "ZrEventFile",
         {{"zr_aname", "\"open\""}, {"zr_io", "\"Input\""}, {"zr_width", "640"}},
         {"zr_size", "zr_result"},
         false},
        {"order",
         [&](auto& t, auto* p) { t.trackOrder(order, p); },
         "ZrEventOrder",
         {{"zr_suit_id", "\"s1\""},
          {"zr_currency", "\"USD\""},
          {"zr_paid_amount", "10"},
          {"zr_original_amount", "20"},
          {"zr_campaign_code", "7"}},
         {"zr_cur_paid_amount", "zr_order_id"},
         false},
        {"payment",
         [&](auto& t, auto* p) { t.trackPayment(payment, p); },
         "ZrEventPayment",
         {{"zr_order_id", "\"o1\""},
          {"zr_paid_platform", "\"Paddle\""},
          {"zr_currency", "\"CNY\""},
          {"zr_paid_amount", "9.5"},
          {"zr_result", "\"Fail\""},
          {"zr_iap_type", "\"AutoRenewable\""}},
         {"zr_campaign_code"},
         true},
        {"uninstall",
         [](auto& t, auto* p) { t.trackUninstall("too slow", p); },
         "ZrEventUninstall",
         {{"zr_uninstall_reason", "\"too slow\""}},
         {"$is_first_time"},
         true},
        {"crash",
         [](auto& t, auto*) { t.trackCrash("崩溃"); },
         "AppCrashed",
         {{"app_crashed_reason", "\"崩溃\""}},
         {"zrc_ab"},
         true},
        {"update check",
         [](auto& t, auto* p) {
             // An update check with no result still sends zr_update_result as an empty string,
             // while the missing elapsed time is left out.
             t.trackUpdate({ZrUpdateOp::UpdateCheck, std::nullopt, std::nullopt}, p);
         },
         "ZrEventUpdate",
         {{"zr_update_op", "\"UpdateCheck\""}, {"zr_update_result", "\"\""}},
         {"zr_elapsed"},
         true},
        {"upgrade end",
         [](auto& t, auto* p) {
             // For UpgrateEnd both the result and the elapsed time are sent.
             t.trackUpdate({ZrUpdateOp::UpgrateEnd, ZrUpdateResult::Latest, 3.0f}, p);
         },
         "ZrEventUpdate",
         {{"zr_update_op", "\"UpgrateEnd\""},
          {"zr_update_result", "\"Latest\""},
          {"zr_elapsed", "3"},
          {"$is_first_time", "true"}},
         {},
         true},
        {"download start",
         [](auto& t, auto* p) {
             // For DownloadStart the given result and elapsed time are both dropped, so only the
             // operation is checked.
             t.trackUpdate({ZrUpdateOp::DownloadStart, ZrUpdateResult::Fail, 1.0f}, p);
         },
         "ZrEventUpdate",
         {{"zr_update_op", "\"DownloadStart\""}},
         {"zr_update_result", "zr_elapsed"},
         true},
        {"notification",
         [&](auto& t, auto* p) { t.trackAppOpenNotification(&note, p); },
         "AppOpenNotification",
         {{"$sf_msg_title", "\"title\""}, {"$sf_plan_id", "\"plan\""}, {"$sf_plan_type", "\"type\""}},
         {"$sf_link_url"},
         false},
        {"login failed",
         [](auto& t, auto* p) { t.trackLogin({}, false, "bad password", p); },
         "ZrEventLogin",
         {{"zr_type", "\"unknown\""}, {"zr_result", "\"Fail\""}, {"zr_reason", "\"bad password\""}},
         {"zr_user_id", "$is_first_time"},
         true},
    };

    // One tracker serves every case, so records and flush threads pile up; each case measures only
    // what was added after the counts it takes.
    auto& tracker = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZrContextProperties props;
        // zrc_ab is registered only for Click, View and Task. Only those cases expect it, and the
        // crash case checks that it is absent.
        props.setProperty("zrc_ab", std::string("IN"),
                          {ZrEventType::Click, ZrEventType::View, ZrEventType::Task});
        const size_t flushesBefore = flushThreads().size();
        const size_t recordsBefore = records().size();
        c.call(tracker, &props);
        auto all = records();
        ASSERT_GT(all.size(), recordsBefore);
        nlohmann::json* record = nullptr;
        // Scans only the records this call added and keeps the last one of type "track", passing
        // over records of other types among them.
        for (size_t i = recordsBefore; i < all.size(); ++i) {
            if (Text(all[i]["type"]) == "track") record = &all[i];
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Text((*record)["event"]), c.event);
        nlohmann::json properties = (*record)["properties"];
        for (const auto& [key, value] : c.present) EXPECT_EQ(jsonText(properties[key]), value) << key;
        for (const auto& key : c.absent) EXPECT_FALSE(properties.contains(key)) << key;
        // Super properties ride on every event.
        EXPECT_EQ(Text(properties["zr_app_id"]), "Lexivar.downloader");
        // Super property values come from the fixture's init info, not from the call or the
        // context.
        EXPECT_EQ(Text(properties["zr_dlapp_version"]), "2.0.1");
        // A flush is detected by growth of flushThreads(); cases marked false require that none
        // started.
        EXPECT_EQ(flushThreads().size() > flushesBefore, c.flushes);
    }
}

TEST_F(CatalogueTest, ActivityAndLaunchCarryTheirFixedProperties) {
    auto& tracker = start();
    tracker.trackActivity(nullptr);
    nlohmann::json activity;
    // Keeps the properties of the last ZrEventActivity record; if none exists, activity stays null
    // and the checks below fail.
    for (auto r : records()) {
        if (Text(r["event"]) == "ZrEventActivity") activity = r["properties"];
    }
    EXPECT_EQ(Text(activity["$ios_install_source"]), "android_id=123##imei=1234##mac=123");
    EXPECT_EQ(Text(activity["$os"]), runningSystem().name);
    // The user agent is assembled from runningSystem() as "Mozilla/5.0(" name, space, version, ";
    // " token ";)".
    EXPECT_EQ(Text(activity["$user_agent"]), "Mozilla/5.0(" + runningSystem().name + " " +
                                                 runningSystem().version + "; " +
                                                 runningSystem().platformToken + ";)");
    int profiles = 0;
    // Counts every record whose type starts with "profile_" since start(), not only those added by
    // trackActivity.
    for (auto r : records()) profiles += Text(r["type"]).starts_with("profile_") ? 1 : 0;
    EXPECT_EQ(profiles, 10);

    tracker.trackLaunch(nullptr);
    EXPECT_EQ(Text(lastRecord()["event"]), "ZrEventLaunch");
}

TEST_F(CatalogueTest, RequiredFieldsAndBadValuesAreRefusedWithTheirMessages) {
    auto& tracker = start();
    ZrEventOrder order;
    order.zrSuitId = "s";
    ZrEventPayment payment;
    payment.zrOrderId = "o";
    payment.paidAmount = -1.5f;
    ZrEventPayment noResult;
    noResult.zrOrderId = "o";
    noResult.result = ZrResult::Cancelled;
    // Copied from noResult, then given Success and EUR, leaving paidPlatform unset so validation
    // gets as far as the platform check.
    ZrEventPayment noPlatform = noResult;
    noPlatform.result = ZrResult::Success;
    noPlatform.currency = ZrCurrency::EUR;
    ZrAppOpenNotification noPlanType{"t", "", "", "p", "", "", "", ""};
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { tracker.trackClick({}, nullptr); }, "zrEventClick.name is empty"},
        {[&] { tracker.trackView({}, nullptr); }, "zrEventView.name is empty"},
        {[&] { tracker.trackCashier({}, nullptr); }, "zrEventCashier.zr_cashier_name is empty"},
        {[&] { tracker.trackTask({}, nullptr); }, "zrEventTask.name is empty"},
        {[&] { tracker.trackFile({}, nullptr); }, "zrEventFile.aname is empty"},
        {[&] { tracker.trackOrder({}, nullptr); }, "zrEventOrder.zrSuitId is empty"},
        {[&] { tracker.trackOrder(order, nullptr); }, "zrEventOrder.zrCurrency is nullptr"},
        {[&] {
             // Mutates the shared order, so the earlier case still sees no currency; the cases
             // must run in table order.
             order.zrCurrency = ZrCurrency::CNY;
             tracker.trackOrder(order, nullptr);
         },
         "zrEventOrder.originalAmount is less than zero"},
        {[&] { tracker.trackPayment({}, nullptr); }, "zrEventPayment.zrOrderId is empty"},
        {[&] { tracker.trackPayment(payment, nullptr); }, "paidAmount = -1.500000 is invalid"},
        {[&] { tracker.trackPayment(noResult, nullptr); }, "zrEventPayment.result is invalid"},
        {[&] { tracker.trackPayment(noPlatform, nullptr); }, "zrEventPayment.paidPlatform is nullptr"},
        {[&] {
             // 9 lies outside ZrUpdateOp's named values; the message echoes the raw number.
             tracker.trackUpdate({static_cast<ZrUpdateOp>(9), std::nullopt, std::nullopt}, nullptr);
         },
         "Unknown ZrUpdateOp [9]!"},
        {[&] {
             // DownloadEnd with an elapsed time but no result; the next case reverses this and
             // fails on the elapsed time instead.
             tracker.trackUpdate({ZrUpdateOp::DownloadEnd, std::nullopt, 1.0f}, nullptr);
         },
         "Unknown updateResultInfo info"},
        {[&] {
             tracker.trackUpdate({ZrUpdateOp::DownloadEnd, ZrUpdateResult::Success, std::nullopt}, nullptr);
         },
         "invalid elapsed info"},
        {[&] { tracker.trackAppOpenNotification(nullptr, nullptr); }, "&appOpenNotification is nullptr"},
        {[&] { tracker.trackAppOpenNotification(&noPlanType, nullptr); }, "planType is emptry"},
    };
    const size_t before = records().size();
    for (const auto& c : cases) {
        try {
            c.call();
            // ADD_FAILURE rather than FAIL lets the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const ZrException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Refused calls must leave no record behind, not even a partial one.
    EXPECT_EQ(records().size(), before);
}

}  // namespace
}  // namespace zerin::analytics::test

namespace zerin::analytics::test {
namespace {

TEST_F(CatalogueTest, WrapperLosesOnlyTheBadRecord) {
    // Built from the fixture's info, roots and hooks and initialised before the wrapper takes
    // ownership.
    auto impl = std::make_unique<UsageTrackerImpl>(info(), roots(), observedHooks());
    impl->init();
    UsageTrackerWrapper wrapper(std::move(impl));
    testing::internal::CaptureStdout();
    // The empty click throws inside; the wrapper catches it and prints one line, and the following
    // call still goes through.
    wrapper.trackClick({}, nullptr);
    wrapper.trackClick(clickNamed("ok"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to trackClick\n");
    // Only the valid click's record exists, because start() is never called in this test.
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(Text(lastRecord()["properties"]["zr_name"]), "ok");
}

TEST_F(CatalogueTest, UninitialisedTrackerChecksButSendsNothing) {
    TrackerInitInfo noStore = info();
    noStore.appStore.clear();
    auto impl = std::make_unique<UsageTrackerImpl>(noStore, roots(), observedHooks());
    // An empty appStore makes init throw, leaving the implementation uninitialised.
    EXPECT_THROW(impl->init(), ZrException);
    UsageTrackerWrapper wrapper(std::move(impl));
    testing::internal::CaptureStdout();
    wrapper.trackClick({}, nullptr);  // no track log: nothing is printed
    // A valid task is also sent nowhere and prints nothing.
    wrapper.trackTask(taskNamed("t"), nullptr);
    wrapper.trackCrash("c");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The SDK stays uninitialised after all three calls.
    EXPECT_FALSE(event_sdk::Sdk::IsInitialized());
}

}  // namespace
}  // namespace zerin::analytics::test
