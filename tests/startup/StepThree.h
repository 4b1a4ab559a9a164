/*
 * Runs the version step end to end over HTTP and records how it finishes: by its end callback, a
 * box, or the address of a new package. The constructor hooks up web requests, reachability and
 * the host callbacks, then writes a default package and web root in which the versions agree. A
 * test changes files or fields as it needs, calls Start, and runs frames until something is
 * recorded. The server is borrowed and must outlive this object, whose destructor deletes the
 * folders it wrote there.
 */
#pragma once
// Start-up step 3 run by the start-up module against a generated web root on nginx: the package holds
// "web_server_url.json" and the installed "client_version"; the web root holds the package table, the
// group table, group g1's files and the patch server's "client_version". Frames advance the manual
// clock and the frame clock together and step the web requests; boxes are recorded, not shown.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Player.h"
#include "engine/web/WebRequest.h"
#include "startup/framework/StartUpModule.h"
#include "startup/steps/InternetReachability.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "tests/startup/WebFixture.h"
#include "tests/support/nginx/NginxServer.h"

namespace startuptest {

// `answer` is read at each call, so a test can change the network state between frames, through
// the `reachability` member of StepThree.
class FixedReachability : public YarvGame::StartUp::IInternetReachability {
public:
    YarvGame::StartUp::NetworkReachability internetReachability() const override { return answer; }
    YarvGame::StartUp::NetworkReachability answer =
        YarvGame::StartUp::NetworkReachability::ReachableViaLocalAreaNetwork;
};

// A recorded one-button box; calling `ok` presses the button.
struct Box {
    YarvGame::StartUp::MessageType type;
    int32_t code;
    std::function<void()> ok;
};

class StepThree {
public:
    using Step = YarvGame::StartUp::Version::VersionLocationAndUpdate;

    explicit StepThree(testsupport::NginxServer& server) : server_(server) {
        // Steps the requests as part of each frame, so downloads move on while a test runs frames
        // and not in between.
        engine::Player::AddFrameSystem("web", [] { engine::WebRequest::StepAll(); });
        YarvGame::StartUp::InternetReachability::Set(reachability);
        YarvGame::StartUp::StartUpModule::Init(
            [this](YarvGame::StartUp::MessageType type, int32_t code, std::function<void()> ok) {
                boxes.push_back({type, code, std::move(ok)});
            },
            [](YarvGame::StartUp::MessageType, int32_t, std::function<void()>, std::function<void()>) {}, [] {},
            [this](std::function<void()> callback) {
                // Counts the request to go back and runs the callback at once, without running
                // step 2.
                ++wentToStep2;
                if (callback) callback();
            });
        WritePackage({server.Url("web/")}, "1.5.0.0");
        WriteWebRoot();
    }
    ~StepThree() {
        // The reachability source is process-wide, so it is taken out for the next test.
        YarvGame::StartUp::InternetReachability::Set(nullptr);
        // With an error code, a folder that cannot be removed does not throw out of the
        // destructor, which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(server_.root() / "web", ec);
        std::filesystem::remove_all(server_.root() / "patch", ec);
    }

    void WritePackage(const std::vector<std::string>& urls, const std::string& installVersion) {
        std::string list;
        // The first address gets no comma: for a and b the list grows from "a" to "a","b", and no
        // addresses give an empty array. Nothing is escaped, so an address must not hold quotes or
        // backslashes.
        for (const auto& url : urls) list += (list.empty() ? "\"" : ",\"") + url + "\"";
        phone.package().Write("web_server_url.json", "{\"urls\":[" + list + "]}");
        phone.package().Write("Android/client_version", installVersion);
    }
    void WriteWebRoot() {
        Web("package_config.json", "[]");
        // The group's value "g1" is also the folder of the files below, and channel "100" is the
        // default `startChannel`; change them together.
        Web("group.json", R"([{"id":1,"name":"main","version":"9.0.0","group":"g1",
            "channels":[{"id":"100","urls":["http://dl.example/100.apk"]},{"id":"103","urls":["http://dl.example/103.apk"]}]}])");
        Web("g1/notice.json", "[]");
        Web("g1/server_list.json", R"({"logins":[],"games":[{"id":1,"name":"S1","logins":["l:1"],"urls":["g:1"]}]})");
        Web("g1/web_config.json",
            R"({"version_min":"1.0.0.0","version_max":"1.9.0.0","patch_urls":[")" + server_.Url("patch") + R"("]})");
        Web("g1/debug.json", R"({"show_clear_cache_btn":true})");
        server_.WriteFile("patch/Android/client_version", "1.5.0.0");
    }
    void Web(const std::string& path, const std::string& content) { server_.WriteFile("web/" + path, content); }
    // A file that does not exist is no error here.
    void RemoveWeb(const std::string& path) { std::filesystem::remove(server_.root() / "web" / path); }

    // Builds the step with its ten sub-steps and hands it to the module.
    void Start() {
        using namespace YarvGame::StartUp::Version;
        step = std::make_shared<Step>();
        // The channel, config names and maintenance callback are taken over here, so a test sets
        // them before Start; later changes to these fields do not reach the step.
        step->startChannel = startChannel;
        step->stepEndCallBack = [this] { ++ended; };
        auto other = std::make_shared<SubStepDownloadOtherConfig>();
        other->configFileNames = configFileNames;
        auto check = std::make_shared<SubStepCheckBundleUpdate>();
        check->bundleUpdateCallBack = [this](const std::string& url) { newPackageUrls.push_back(url); };
        check->checkClientVersionCallBack = maintenance;
        step->BindSubSteps(
            {std::make_shared<SubStepCheckVersion>(), std::make_shared<SubStepLoadWebServerURL>(),
             std::make_shared<SubStepConnectWebServer>(), std::make_shared<SubStepDownloadPackageConfig>(),
             std::make_shared<SubStepDownloadGroupConfig>(), std::make_shared<SubStepDownloadNoticeConfig>(),
             std::make_shared<SubStepDownloadServerList>(), std::make_shared<SubStepDownloadWebConfig>(), other,
             check});
        YarvGame::StartUp::StartUpModule::Step3_VersionLocation(step);
    }

    void Frame(float dt = 0.1f, int realMs = 1) {
        phone.clock().Advance(dt);
        // The server answers in real time while the step's clock is manual, so a short real pause
        // lets replies arrive. Passing 0 skips it.
        if (realMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        engine::Player::Step(dt);
        ++frames;
    }
    // Frames until `done` holds; false after `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000, float dt = 0.1f) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // once more after the last. The defaults allow 3000 frames of 0.1 s, which is 300 s on the
        // manual clock and at least 3 s of real time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(dt);
        }
        return done();
    }
    bool RunToEndOrBox(int maxFrames = 3000, float dt = 0.1f) {
        // Neither `ended` nor `boxes` is cleared here. After answering a box, clear `boxes` before
        // calling again, or the call returns at once.
        return RunUntil([this] { return ended > 0 || !boxes.empty(); }, maxFrames, dt);
    }
    // The sub-step the step is in, by its name.
    std::string Current() const {
        // Gives an empty string before Start and when no sub-step is current.
        auto* sub = step ? step->CurrentSubStep() : nullptr;
        return sub ? sub->ToString() : "";
    }

    WebPhone phone;
    std::shared_ptr<FixedReachability> reachability = std::make_shared<FixedReachability>();
    std::shared_ptr<Step> step;
    std::string startChannel = "100";
    std::vector<std::string> configFileNames{"debug.json"};
    // Empty unless a test sets it, and then passed to the bundle check as it is.
    std::function<bool()> maintenance;
    std::vector<Box> boxes;
    std::vector<std::string> newPackageUrls;
    // A count, not a flag, so a test can also see the end being reported twice.
    int ended = 0;
    int wentToStep2 = 0;
    int frames = 0;

private:
    testsupport::NginxServer& server_;
};

}  // namespace startuptest
