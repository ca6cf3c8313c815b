/*
 * Builds the analytics tracker from its init info. init checks the required names, locates and
 * loads the saved state, and opens the log. It then starts the event SDK under the logged-in user
 * id, or otherwise under the distinct id. App, platform, screen, user and locale super properties
 * are registered once so the SDK adds them to each event, and setLocale re-registers only the
 * locale part. send hands one event to the SDK, raises the shared pending count and asks the
 * sender to send. The destructor bounds a last send, saves state, stops the background sender,
 * then flushes, shuts the SDK down and closes the log.
 */
#include "analytics/UsageTrackerImpl.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "analytics/ZrException.h"
#include "analytics/ZrPresetKeys.h"
#include "analytics/ZrSystemInfo.h"
#include "event_sdk/properties.h"
#include "event_sdk/sdk.h"

namespace zerin::analytics {
namespace {

constexpr const char* kUnit = "UsageTrackerImpl";

// The user's default language and country ("zh" and "CN" from "zh_CN.UTF-8"),
// each cut to 16 characters. A neutral C locale reads as "en_US".
std::pair<std::string, std::string> systemLocale() {
    // Takes the first non-empty variable in this order, so LC_ALL overrides LC_MESSAGES, which
    // overrides LANG; with none set the name stays empty and the result is en_US.
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    // Drops the codeset and modifier, so "de_DE@euro" becomes "de_DE"; with neither character
    // present find returns npos and the whole name is kept.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {"en", "US"};
    const size_t underscore = name.find('_');
    // Without an underscore the whole name is the language and the country is empty, so "fr" gives
    // {"fr", ""}.
    std::string language = name.substr(0, underscore).substr(0, 16);
    std::string country =
        underscore == std::string::npos ? std::string() : name.substr(underscore + 1).substr(0, 16);
    return {language, country};
}

}  // namespace

// m_sender is built from state->pending, so state must stay declared before m_sender; members are
// initialized in declaration order, not in the order written here.
UsageTrackerImpl::UsageTrackerImpl(const TrackerInitInfo& info, TrackerRoots roots,
                                   TrackerSender::Hooks senderHooks)
    : serverUrl(info.serverUrl),
      appName(info.appName),
      appVersion(info.appVersion),
      appStore(info.appStore),
      dlAppId(info.dlAppId),
      dlAppVersion(info.dlAppVersion),
      screenSize(info.screenSize),
      edition(info.edition),
      state(std::make_unique<TrackerState>(info.logPath)),
      m_roots(std::move(roots)),
      m_sender(state->pending, std::move(senderHooks)) {}

UsageTrackerImpl::~UsageTrackerImpl() {
    try {
        // Counted from here: a background send in flight ends within its own
        // time-out, which is shorter, and the final flush gets what is left.
        if (m_sdkStarted) event_sdk::Sdk::SendNoLaterThan(std::chrono::steady_clock::now() + kFinalSendBound);
        // configPath is filled by locateFiles in init, so a tracker that never got that far saves
        // nothing.
        if (!state->configPath.empty()) state->save();
        // No background send may run past this point: they update our state.
        m_sender.stop();
        if (m_sdkStarted) {
            m_sender.flushNow(3, std::chrono::milliseconds(0));
            event_sdk::Sdk::Shutdown();
            m_sdkStarted = false;
        }
    } catch (...) {
        // Shutdown runs at exit; nothing here may end the program.
    }
    // Sits outside the try so the log is closed even when a step above threw.
    if (trackLogger) trackLogger->close();
    trackLogger.reset();
}

void UsageTrackerImpl::init() {
    // The required names are checked before any state is touched, so a missing name leaves the
    // tracker unstarted.
    if (appName.empty()) ZR_THROW(kUnit, "init", "appName is empty");
    if (appVersion.empty()) ZR_THROW(kUnit, "init", "appVersion is empty");
    if (appStore.empty()) ZR_THROW(kUnit, "init", "appStore is empty");
    state->pending.store(0);
    state->locateFiles(appName, m_roots);
    // The default endpoint is filled in before checkEndpoint, so the check sees the URL events
    // will go to.
    if (serverUrl.empty()) serverUrl = keys::kDefaultServerUrl;
    state->load();
    state->checkEndpoint(serverUrl);
    // An empty log path falls back to a file in the data folder named after the app.
    if (state->logPath.empty()) state->logPath = state->dataFolder + appName + "_ZRSLog.txt";
    trackLogger = std::make_unique<NativeTrackLogger>();
    trackLogger->open(state->logPath);

    // A logged-in user is identified by userId and anyone else by distinctId; the flag goes to
    // Init along with the chosen id.
    const bool loggedIn = state->isLogined;
    const std::string& id = loggedIn ? state->userId : state->distinctId;
    if (!event_sdk::Sdk::Init(state->dataFolder + appName + "_ZRSEvents.txt", serverUrl, id, loggedIn)) {
        ZR_THROW(kUnit, "init", "event_sdk::Sdk::Init is failed");
    }
    // Set only after Init succeeds, so the destructor skips the bounded send, flush and SDK
    // shutdown when init threw earlier.
    m_sdkStarted = true;
    registerSuperProperties();
    state->writeUninstallInfo(appStore, appName, appVersion);
}

void UsageTrackerImpl::registerSuperProperties() {
    const RunningSystem& system = runningSystem();
    event_sdk::PropertiesNode super;
    super.SetString(keys::kAppId, appName);
    super.SetString(keys::kAppVersion, appVersion);
    super.SetString(keys::kSdkAppId, appName);
    super.SetString(keys::kAppStore, appStore);
    super.SetString(keys::kEdition, toString(edition));
    // The two dl ids are optional and are sent only when non-empty.
    if (!dlAppId.empty()) super.SetString(keys::kDlAppId, dlAppId);
    if (!dlAppVersion.empty()) super.SetString(keys::kDlAppVersion, dlAppVersion);
    super.SetString(keys::kAppPlatform, system.name);
    super.SetString(keys::kTrackType, keys::kTrackTypeClient);
    super.SetString(keys::kSdkVersion, keys::kLibraryVersion);
    super.SetString(keys::kSdk, keys::kLibraryKind);
    super.SetString(keys::kOs, system.name);
    super.SetString(keys::kOsVersion, system.version);
    // screenSize holds width then height, so {1920, 1080} sends width 1920 and height 1080; with
    // no value neither key is sent.
    if (const auto& size = screenSize) {
        super.SetInt(keys::kScreenHeight, size->second);
        super.SetInt(keys::kScreenWidth, size->first);
    }
    if (!state->userId.empty()) super.SetString(keys::kUserId, state->userId);
    event_sdk::Sdk::RegisterSuperProperties(super);
    // The locale goes in a separate node so setLocale can replace just these three properties.
    registerLocale();
}

void UsageTrackerImpl::setLocale(const std::string& locale) {
    state->locale = locale;
    registerLocale();
}

// Splits state->locale at its first underscore, so "zh_CN" sends language "zh" and country "CN".
// With no underscore, or nothing before it, the system locale is used and the sent locale is
// rebuilt from it, for example "en_US" under a C locale.
void UsageTrackerImpl::registerLocale() {
    std::string locale = state->locale;
    std::string language;
    std::string country;
    if (const size_t underscore = locale.find('_'); underscore != std::string::npos) {
        language = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    if (language.empty()) {
        std::tie(language, country) = systemLocale();
        locale = language + "_" + country;
    }
    event_sdk::PropertiesNode node;
    node.SetString(keys::kLocale, locale);
    node.SetString(keys::kLanguage, language);
    node.SetString(keys::kCountry, country);
    event_sdk::Sdk::RegisterSuperProperties(node);
}

std::string UsageTrackerImpl::getPrimaryDistinctId() { return state->primaryDistinctId; }

// The record is counted as pending before sending is requested; flush is passed straight through
// to the sender's request.
void UsageTrackerImpl::send(std::string_view eventName, const event_sdk::PropertiesNode& properties,
                            bool flush) {
    event_sdk::Sdk::Track(eventName, properties);
    addPending(1);
    sendPending(flush);
}

}  // namespace zerin::analytics
