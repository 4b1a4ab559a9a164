/*
 * Exercises the device tool's grading and resolution handling against scripted Android classes, a
 * settable platform description and a recorded screen. Memory tests force or compute a grade and
 * follow it into the rating policy and the delayed unloader. Resolution tests ask for a size and
 * check how it is fitted to the raw screen, switched to and remembered. Installers connect the
 * tool to other modules through slots, so they have to run after the reset that clears the slots
 * and before a call that goes through one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/resource/AssetBundleExtManager.h"
#include "engine/android/AndroidBridge.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "platform/device/DeviceTool.h"
#include "ui/install/InstallUi.h"
#include "ui/root/ScalerAdjust.h"

namespace {

using engine::LogLevel;
using engine::Resolution;
using engine::ResolutionSwitch;
using engine::Screen;
using YarvGame::Device::DeviceRating;
using YarvGame::Device::DeviceTool;
using YarvGame::Device::PlatformLevel;

}  // namespace

namespace engine {
// Has to live in the type's own namespace, where the test library finds it by argument-dependent
// lookup. A failed comparison then prints {1600, 720, true} as "1600x720 full".
void PrintTo(const ResolutionSwitch& s, std::ostream* os) {
    *os << s.width << "x" << s.height << (s.fullScreen ? " full" : " windowed");
}
}  // namespace engine

namespace {

// Marks one update of the rating policy in the log. Tests count it, so it must match the logged
// text character for character.
constexpr const char* kRatingLine = "[DeviceRating] 更新内存分级对各配置的影响";

// Resets both before and after each test, because the state is static and may also have been left
// changed by tests outside this fixture.
class DeviceToolTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::Platform::Reset();
        engine::DeviceFacts::Reset();
        engine::android::Activity::Reset();
        engine::android::JavaClass::Reset();
        LuaFramework::AppFacade::ResetInstance();
        YarvGame::AssetBundleExtManager::SetDelayRemoveSource(nullptr);
        DeviceTool::Reset();
        DeviceRating::Reset();
        LuaFramework::GameManager::ClearModuleProviders();
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        YarvGame::ScalerAdjust::SetReferenceResolution(0, 0);
    }
    // Copies the current description and changes just the graphics name, so the other facts keep
    // their values.
    static void UseGpu(const std::string& name) {
        engine::PlatformInfo info = *engine::Platform::Info();
        info.graphicsDeviceName = name;
        engine::Platform::Set(info);
    }
    engine::ScopedLogCapture log;
};

// Counts the calls and drops the callback it is given, so no delayed removal is ever triggered
// from here.
struct DelaySource : YarvGame::IDelayRemoveSource {
    void SubscribeDelayRemove(std::function<void(float)>) override { ++subscribes; }
    void UnsubscribeDelayRemove() override { ++unsubscribes; }
    void CheckDelayRemoveAB() override {}
    int subscribes = 0, unsubscribes = 0;
};

TEST_F(DeviceToolTest, ForcedLowMemoryTellsTheDelayedUnloaderOnceAndUpdatesThePolicy) {
    auto source = std::make_shared<DelaySource>();
    YarvGame::AssetBundleExtManager::SetDelayRemoveSource(source);
    YarvGame::Device::InstallDevice();
    engine::SceneObject::Create("GameManager");
    LuaFramework::AppFacade::Instance().AddManager<YarvGame::AssetBundleExtManager>(
        YarvGame::AssetBundleExtManager::ManagerName);
    // The size is in bytes: 8192 MB shifted by 20 bits is 8589934592. That much memory grades high
    // on its own, so the low grade below comes from the forcing alone.
    engine::SceneManager::Get().deviceMemory = 8192ull << 20;

    DeviceTool::SetLowMemoryLevel(true);
    // The repeated call must change nothing: still one subscription and one rating line.
    DeviceTool::SetLowMemoryLevel(true);
    EXPECT_EQ(source->subscribes, 1) << "the manager hears the low grade once";
    // Each comparison adds 0 or 1, so this counts exact matches of the line.
    size_t ratings = 0;
    for (const auto& line : log->Texts(LogLevel::Normal)) ratings += line == kRatingLine;
    EXPECT_EQ(ratings, 1u);
    EXPECT_FALSE(DeviceRating::CacheAllAssetsForResident);
    EXPECT_EQ(DeviceRating::UsingDelayRemoveTime(), 0.0f);

    // Lifting the forced grade undoes both effects: the source is unsubscribed once, and the
    // policy caches assets again with a delay of 15 instead of 0.
    DeviceTool::SetLowMemoryLevel(false);
    EXPECT_EQ(source->unsubscribes, 1);
    EXPECT_TRUE(DeviceRating::CacheAllAssetsForResident);
    EXPECT_EQ(DeviceRating::UsingDelayRemoveTime(), 15.0f);
}

// No manager is registered here, so there is nobody to tell. The policy must be updated all the
// same.
TEST_F(DeviceToolTest, ForcedLowMemoryWithoutTheManagerStillUpdatesThePolicy) {
    DeviceTool::SetLowMemoryLevel(true);
    EXPECT_TRUE(log->Contains(LogLevel::Normal, kRatingLine));
    EXPECT_FALSE(DeviceRating::EnableDelayRemove);
    EXPECT_EQ(*DeviceTool::curLowMemoryLevel, "Low");
}

TEST_F(DeviceToolTest, TheBundleLocatorReportsTheRatingsDelay) {
    YarvGame::Device::InstallDevice();
    YarvGame::ZQAssetBundleLocator locator;
    // Written after the locator was built, so the 30 it reports is read from the rating at the
    // time of the call.
    DeviceRating::DelayRemoveTime = 30;
    EXPECT_EQ(locator.DelayRemoveTime(), 30.0f);
    // The switch outranks the number: DelayRemoveTime is still 30, yet the reported delay is 0.
    DeviceRating::EnableDelayRemove = false;
    EXPECT_EQ(locator.DelayRemoveTime(), 0.0f);
}

TEST_F(DeviceToolTest, AndroidFourPointFourGradesLowAndEveryReadAsksAgain) {
    engine::SceneManager::Get().deviceMemory = 8192ull << 20;
    // API level 19 is Android 4.4. It overrides the memory: the same 8192 MB that gives grade 3
    // under level 33 gives 0 here.
    engine::android::JavaClass::ScriptStaticInt("android.os.Build$VERSION", "SDK_INT", 19);
    EXPECT_EQ(DeviceTool::MemoryLevel(), 0);
    engine::android::JavaClass::ScriptStaticInt("android.os.Build$VERSION", "SDK_INT", 33);
    EXPECT_EQ(DeviceTool::MemoryLevel(), 3);
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "[DeviceTool]android version:19"));
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "[DeviceTool]android version:33"));
    // A count of zero means that the Java class opened for each version read was closed again.
    EXPECT_EQ(engine::android::JavaClass::openClasses(), 0);

    // 8192 lies above all five thresholds, so plain counting would give grade 4; the result stays
    // at 3, the highest grade.
    DeviceTool::MemoryThreshold = {0, 5120, 6144, 7168, 8000};
    EXPECT_EQ(DeviceTool::MemoryLevel(), 3) << "a fifth threshold names no grade";
}

TEST_F(DeviceToolTest, GpuFamilyFollowsTheGraphicsDeviceName) {
    // The match ignores case and position: "ARM MALI-T880" is Mali although the word is in
    // capitals and not at the start. A name with neither family in it falls to Other.
    const struct {
        const char* name;
        engine::GpuType type;
    } cases[] = {{"Mali-G78", engine::GpuType::Mali},
                 {"Adreno (TM) 650", engine::GpuType::Adreno},
                 {"PowerVR Rogue", engine::GpuType::Other},
                 {"ARM MALI-T880", engine::GpuType::Mali}};
    for (const auto& c : cases) {
        UseGpu(c.name);
        DeviceTool::SetGpuType();
        EXPECT_EQ(engine::RenderPipelineAsset::Current().gpuType, c.type) << c.name;
    }
}

TEST_F(DeviceToolTest, OnlyWindowsEditorAndPlayerArePc) {
    // Neither half of the name decides alone: "OSXEditor" and "LinuxPlayer" share their endings
    // with the Windows names and still count as mobile.
    const struct {
        const char* platform;
        PlatformLevel level;
    } cases[] = {{"WindowsEditor", PlatformLevel::pc},
                 {"WindowsPlayer", PlatformLevel::pc},
                 {"Android", PlatformLevel::mobile},
                 {"OSXEditor", PlatformLevel::mobile},
                 {"LinuxPlayer", PlatformLevel::mobile}};
    for (const auto& c : cases) {
        engine::PlatformInfo info = *engine::Platform::Info();
        info.platformName = c.platform;
        engine::Platform::Set(info);
        EXPECT_EQ(DeviceTool::platformLevel(), c.level) << c.platform;
    }
}

TEST_F(DeviceToolTest, SocNameReadsTheBuildHardwareAndReturnsAFailuresMessage) {
    engine::android::JavaClass::ScriptStaticText("android.os.Build", "HARDWARE", "qcom");
    EXPECT_EQ(DeviceTool::SocName(), "qcom");
    // The failure does not reach the caller as an exception. Its message is returned in place of
    // the name and logged once as an error.
    engine::android::JavaClass::ScriptStaticFailure("android.os.Build", "HARDWARE", "no such field HARDWARE");
    EXPECT_EQ(DeviceTool::SocName(), "no such field HARDWARE");
    EXPECT_EQ(log->Texts(LogLevel::Error), std::vector<std::string>{"no such field HARDWARE"});
    EXPECT_EQ(engine::android::JavaClass::openClasses(), 0) << "the class is released after a failed read too";
    EXPECT_EQ(DeviceTool::iOSGeneration(), "Unknown");
}

// Sets up a 2400x1080 screen, an aspect of 20:9, at 120 Hz. The base SetUp has to run first
// because it clears the slots that InstallUi then fills.
class ResolutionTest : public DeviceToolTest {
protected:
    void SetUp() override {
        DeviceToolTest::SetUp();
        Screen::SetSize(2400, 1080);
        Screen::SetSystemSize(2400, 1080);
        Screen::SetRefreshRate(120);
        // The interface's screen adapter takes the reference resolution, as the UI installer has it.
        YarvGame::UI::InstallUi();
    }
    // Reads back what the screen adapter was given; (0, 0) means that it has not been told since
    // the reset.
    static glm::ivec2 Reference() {
        return {YarvGame::ScalerAdjust::referenceWidth(), YarvGame::ScalerAdjust::referenceHeight()};
    }
};

TEST_F(ResolutionTest, ALevelGrowsToTheRawAspectAndSwitchesFullScreen) {
    DeviceTool::ResolutionLevel(1280, 720);
    // The adapter gets the size asked for, 1280x720, while the screen switches to the fitted one:
    // 720 * 2400 / 1080 = 1600 wide.
    EXPECT_EQ(Reference(), glm::ivec2(1280, 720));
    const auto lines = log->Texts(LogLevel::Normal);
    const std::vector<std::string> expected{"ResolutionLevel:1280,720", "RawResolution:(2400, 1080)",
                                            "Resolution:1600,720", "ResolutionScale:(1600, 720)"};
    // Compares the whole log in order. The raw size appears second because its first read happens
    // while the level is being worked out.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Screen::resolutionSwitches(), (std::vector<ResolutionSwitch>{{1600, 720, true}}));
    EXPECT_EQ(DeviceTool::relTimeResolution(), glm::vec2(1600, 720));
    EXPECT_EQ(DeviceTool::RelResolution(), (Resolution{1600, 720, 120}));
    EXPECT_EQ(DeviceTool::RawResolution(), (Resolution{2400, 1080, 120})) << "the raw size is kept";
}

TEST_F(ResolutionTest, FittedSizesTable) {
    // Fitting only enlarges a side, up to the raw size. 1000x200 is wider than 20:9, so the height
    // becomes 1000 * 1080 / 2400 = 450. For 1333x601 the width is 601 * 2400 / 1080 = 1335.6,
    // which is rounded up to 1336.
    const struct {
        int w, h;
        glm::ivec2 fitted;
    } cases[] = {
        {1280, 720, {1600, 720}},    // wider raw screen: the width grows
        {3000, 2000, {2400, 1080}},  // larger than the raw screen
        {1000, 200, {1000, 450}},    // wider request: the height grows
        {1200, 540, {1200, 540}},    // the raw aspect already
        {2400, 500, {2400, 1080}},   // as wide as the raw screen
        {1333, 601, {1336, 601}},    // rounded up
    };
    for (const auto& c : cases) {
        // Clears the scaled and current sizes, so that a row which switched nothing could not pass
        // on the result of the row before.
        DeviceTool::_scaledWidth = DeviceTool::_scaledHeight = 0;
        DeviceTool::SetRelTimeResolution(glm::vec2(0));
        DeviceTool::ResolutionLevel(c.w, c.h);
        EXPECT_EQ(glm::ivec2(DeviceTool::_scaledWidth, DeviceTool::_scaledHeight), c.fitted) << c.w << "x" << c.h;
    }
}

TEST_F(ResolutionTest, NonPositiveSizesSwitchNothing) {
    for (auto [w, h] : {std::pair{0, 720}, std::pair{1280, 0}, std::pair{-5, -5}}) DeviceTool::ResolutionLevel(w, h);
    // A raw size of zero has no aspect to fit to, so even a good request is refused. With the
    // three bad sizes above that makes the four errors counted below.
    engine::DeviceFacts::SetRawResolution(0, 0);
    DeviceTool::ResolutionLevel(1280, 720);
    EXPECT_TRUE(Screen::resolutionSwitches().empty());
    EXPECT_EQ(DeviceTool::_scaledWidth, 0);
    EXPECT_EQ(log->Count(LogLevel::Error), 4u);
}

TEST_F(ResolutionTest, KeepResolutionActsOnlyOnAScaledSizeThatIsNotTheCurrentOne) {
    DeviceTool::KeepResolution();
    EXPECT_TRUE(Screen::resolutionSwitches().empty()) << "nothing before any SetResolution";

    DeviceTool::SetResolution(1600, 720);
    // The current size already equals the scaled 1600x720, so the one switch counted is the one
    // made by SetResolution.
    DeviceTool::KeepResolution();
    EXPECT_EQ(Screen::resolutionSwitches().size(), 1u) << "already at the scaled size";

    // The interface was laid out afresh (a resume): the scaled size comes back.
    DeviceTool::SetRelTimeResolution(glm::vec2(2400, 1080));
    DeviceTool::KeepResolution();
    EXPECT_EQ(Screen::resolutionSwitches().size(), 2u);
    EXPECT_EQ(DeviceTool::relTimeResolution(), glm::vec2(1600, 720));
}

TEST_F(ResolutionTest, AResumeKeepsTheResolutionThroughTheFrameSlot) {
    YarvGame::Device::InstallDevice();
    DeviceTool::SetResolution(1600, 720);
    DeviceTool::SetRelTimeResolution(glm::vec2(2400, 1080));
    // Called through the slot that InstallDevice filled, the way the frame code reaches the device
    // tool without naming it.
    LuaFramework::FrameServices::keepResolution();
    EXPECT_EQ(DeviceTool::relTimeResolution(), glm::vec2(1600, 720));

    UseGpu("Mali-G57");
    // The second slot filled by the same installer; it grades the graphics name set just before.
    LuaFramework::FrameServices::setGpuType();
    EXPECT_EQ(engine::RenderPipelineAsset::Current().gpuType, engine::GpuType::Mali);
}

TEST_F(ResolutionTest, RawResolutionIsCapturedOnceThenReplacedByTheAdapter) {
    EXPECT_EQ(DeviceTool::RawResolution(), (Resolution{2400, 1080, 120}));
    // The raw size was captured by the first read, so a later change of the screen does not alter
    // it, and no second log line is written.
    Screen::SetSize(1200, 540);
    EXPECT_EQ(DeviceTool::RawResolution(), (Resolution{2400, 1080, 120}));
    EXPECT_EQ(log->Texts(LogLevel::Normal), std::vector<std::string>{"RawResolution:(2400, 1080)"});
    // A size from the adapter replaces the captured one even after the capture. It brings no
    // refresh rate, hence the 0.
    engine::DeviceFacts::SetRawResolution(2340, 1080);
    EXPECT_EQ(DeviceTool::RawResolution(), (Resolution{2340, 1080, 0}));
}

TEST_F(ResolutionTest, PcChangeSwitchesWithoutTouchingTheScaledState) {
    (void)DeviceTool::RawResolution();
    // The raw size is read above, before the first switch, because it is captured from the screen
    // on first use.
    DeviceTool::SetResolution(1600, 720);
    DeviceTool::ResolutionLevel_PCChange(1280, 720, false);
    DeviceTool::ResolutionLevel_PCChange(1280, 720, true);
    DeviceTool::ResolutionLevel_PCChange(3000, 2000, true);
    // The first entry comes from SetResolution. A windowed 1280x720 is taken as it is, while full
    // screen fits it to 1600x720 and cuts 3000x2000 down to the raw 2400x1080.
    EXPECT_EQ(
        Screen::resolutionSwitches(),
        (std::vector<ResolutionSwitch>{{1600, 720, true}, {1280, 720, false}, {1600, 720, true}, {2400, 1080, true}}));
    // The PC switches leave the scaled size alone, so KeepResolution would still go by the
    // 1600x720 set earlier.
    EXPECT_EQ(DeviceTool::_scaledWidth, 1600);
    EXPECT_EQ(DeviceTool::_scaledHeight, 720);
    EXPECT_EQ(DeviceTool::relTimeResolution(), glm::vec2(1600, 720));
    EXPECT_EQ(Reference(), glm::ivec2(0)) << "the adapter's reference stays";
}

}  // namespace
