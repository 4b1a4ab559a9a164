/*
 * Keeps one process-wide State behind S(), which the static Sdk calls write and the getters read
 * back. A waking settings component runs Setup, and until then both device-side ids read as empty.
 * An event goes through Track, which lays the provider's properties over the fixed ones and stores
 * the outcome beside the caller's own.
 */
#include "engine/analytics/AnalyticsSdk.h"

#include <utility>

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"

namespace engine::analytics {
namespace {

struct State {
    bool setUp = false;
    int setups = 0;
    std::string appId;
    std::string distinctId = "yarv-distinct-0001";
    std::string deviceId = "yarv-device-0001";
    std::string loginId;
    std::vector<std::string> logins;
    int logouts = 0;
    std::vector<TrackRecord> tracks;
    std::string trackFailure;
    Properties superProperties = Properties::object();
    std::function<Properties()> provider;
    std::vector<int64_t> calibrations;
};

// The first access also registers Sdk::Reset with World; the static flag keeps later accesses from
// registering it again.
State& S() {
    static State state;
    static const bool registered = [] {
        World::RegisterReset("engine.analytics", [] { Sdk::Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

}  // namespace

void AnalyticsSettings::Awake() { Sdk::Setup(*this); }

void Sdk::Setup(const AnalyticsSettings& settings) {
    S().setUp = true;
    ++S().setups;
    S().appId = settings.appId;
}

bool Sdk::isSetUp() { return S().setUp; }
int Sdk::setupCount() { return S().setups; }
const std::string& Sdk::appId() { return S().appId; }

void Sdk::SetIds(std::string distinctId, std::string deviceId) {
    S().distinctId = std::move(distinctId);
    S().deviceId = std::move(deviceId);
}

// Ids given through SetIds before Setup are kept but stay hidden: this answers the empty text
// until setUp is true.
std::string Sdk::GetDistinctId() { return S().setUp ? S().distinctId : std::string(); }
std::string Sdk::GetDeviceId() { return S().setUp ? S().deviceId : std::string(); }

// The history keeps repeats: logging in A, B, A leaves three entries in logins and A in loginId.
// Logout clears only loginId.
void Sdk::Login(const std::string& accountId) {
    S().loginId = accountId;
    S().logins.push_back(accountId);
}

void Sdk::Logout() {
    S().loginId.clear();
    ++S().logouts;
}

const std::string& Sdk::loginId() { return S().loginId; }
const std::vector<std::string>& Sdk::logins() { return S().logins; }
int Sdk::logoutCount() { return S().logouts; }

void Sdk::Track(const std::string& eventName, const Properties& properties) {
    // Thrown before the provider is asked or anything is stored, so a failed event leaves no
    // record.
    if (!S().trackFailure.empty()) throw InvalidOperationException(S().trackFailure);
    Properties supers = S().superProperties;
    // On equal keys the provider wins: fixed {a:1} and dynamic {a:2, b:3} give {a:2, b:3}. The
    // update works on a copy, so superProperties keeps a:1. A provider result that is not an
    // object makes update throw, and the event is not recorded.
    if (S().provider) supers.update(S().provider());
    S().tracks.push_back({eventName, properties, std::move(supers)});
}

const std::vector<TrackRecord>& Sdk::tracks() { return S().tracks; }
void Sdk::FailTracks(std::string message) { S().trackFailure = std::move(message); }

void Sdk::SetSuperProperties(const Properties& properties) {
    S().superProperties = properties.is_object() ? properties : Properties::object();
}

const Properties& Sdk::superProperties() { return S().superProperties; }
void Sdk::SetDynamicSuperPropertiesProvider(std::function<Properties()> provider) {
    S().provider = std::move(provider);
}
bool Sdk::hasDynamicProvider() { return static_cast<bool>(S().provider); }

void Sdk::CalibrateTime(int64_t timestampMs) { S().calibrations.push_back(timestampMs); }
const std::vector<int64_t>& Sdk::calibrations() { return S().calibrations; }

// Assigning a fresh State also drops the provider and the failure message and brings back the
// default ids; a field added to State is covered without a change here.
void Sdk::Reset() { S() = State{}; }

}  // namespace engine::analytics
