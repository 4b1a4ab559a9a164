// The audio/ rows of the reachability check (Rows.h): the sound components of interface elements and areas,
// the video players of video objects, and what the scripts call on them.

#include <gtest/gtest.h>

#include "audio/sounds/InterfaceSounds.h"
#include "audio/video/VideoPlayerCtrl.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "host/views/SoundID.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

// Builds a row per component type, pairing a field's JSON value with a lambda that reads the field
// back from the component. Fields with an empty value and an empty check carry a sentence instead,
// saying where the value comes from. JSON and expected value are written separately, so change
// both together.
ComponentRows AudioComponentRows() {
    using namespace YarvGame::Audio;
    using Root = engine::SceneObject;
    // The type strings carry no namespace, while the casts qualify a class that lies outside
    // YarvGame::Audio, such as LuaFramework::SoundID. c_Type is given as the number 2 and compared
    // with the enumerator Static, which pins the number to the enum.
    return {
        {.type = "PlaySoundID",
         .fields = {{"soundID", "7", [](auto& c, Root&) { EXPECT_EQ(As<PlaySoundID>(c).soundID, 7); }},
                    {"soundRange", "[7, 8, 9]",
                     [](auto& c, Root&) {
                         // The extra parentheses keep the commas inside the braces from splitting
                         // the macro's arguments. Vector equality covers length and order, so 7,
                         // 9, 8 would fail.
                         EXPECT_EQ(As<PlaySoundID>(c).soundRange, (std::vector<int32_t>{7, 8, 9}));
                     }},
                    {"c_Type", "2",
                     [](auto& c, Root&) { EXPECT_EQ(As<PlaySoundID>(c).c_Type, PlaySoundID::ComponentType::Static); }},
                    {"am", "", {}, "the facade's audio manager, looked up when the component is created"}}},
        {.type = "SoundID",
         .fields = {{"btnStateList", "[11, 12]",
                     [](auto& c, Root&) {
                         EXPECT_EQ(As<LuaFramework::SoundID>(c).btnStateList, (std::vector<int>{11, 12}));
                     }},
                    {"soundID", "305", [](auto& c, Root&) { EXPECT_EQ(As<LuaFramework::SoundID>(c).soundID, 305); }},
                    {"defaultSoundID", "306",
                     [](auto& c, Root&) { EXPECT_EQ(As<LuaFramework::SoundID>(c).defaultSoundID, 306); }}}},
        {.type = "SoundArea",
         .fields = {{"CheckBGM", "true", [](auto& c, Root&) { EXPECT_TRUE(As<SoundArea>(c).CheckBGM); }},
                    {"SoundID", "[301]",
                     [](auto& c, Root&) { EXPECT_EQ(As<SoundArea>(c).SoundID, std::vector<int32_t>{301}); }},
                    {"sphereCollider", "", {}, "the sphere collider of its own object, taken on the first frame"},
                    {"audioSource", "", {}, "the source the audio manager lends it while it plays"}}},
        {.type = "SurfaceMat",
         .fields = {{"MaterialName", R"("Grass")",
                     [](auto& c, Root&) { EXPECT_EQ(As<SurfaceMat>(c).MaterialName, "Grass"); }}}},
        {.type = "YarvVideoCtrl",
         .fields = {{"videoPlayer", R"({"$node": ""})",
                     [](auto& c, Root& root) {
                         // An empty node path stands for the row's own object, so the expected
                         // player is taken from root itself. The siblings entry below is what puts
                         // a VideoPlayer there.
                         EXPECT_EQ(As<YarvVideoCtrl>(c).videoPlayer.Get(), root.GetComponent<engine::VideoPlayer>());
                     }},
                    {"videoRawImage", R"({"$node": "Screen"})",
                     [](auto& c, Root& root) {
                         // The JSON names a node but the field holds a component, so the check
                         // goes from the Screen child to its RawImage. The children text has to
                         // keep declaring both.
                         EXPECT_EQ(As<YarvVideoCtrl>(c).videoRawImage.Get(),
                                   NodeObject(root, "Screen")->GetComponent<engine::RawImage>());
                     }},
                    {"subTitle", R"({"$node": "SubTitle"})",
                     [](auto& c, Root& root) {
                         EXPECT_EQ(As<YarvVideoCtrl>(c).subTitle.Get(),
                                   NodeObject(root, "SubTitle")->GetComponent<engine::RichText>());
                     }},
                    {"movieRTPath", R"("OtherRT")",
                     [](auto& c, Root&) { EXPECT_EQ(As<YarvVideoCtrl>(c).movieRTPath, "OtherRT"); }},
                    {"subTitleConfigName", R"("OtherSub")",
                     [](auto& c, Root&) { EXPECT_EQ(As<YarvVideoCtrl>(c).subTitleConfigName, "OtherSub"); }}},
         .children = R"([{"name": "Screen", "components": [{"type": "RawImage"}]},
                         {"name": "SubTitle", "components": [{"type": "RichText"}]}])",
         .siblings = R"({"type": "VideoPlayer"})"},
        {.type = "VideoPlayerCtrl",
         .fields = {{"rawImage", R"({"$node": "Screen"})",
                     [](auto& c, Root& root) {
                         EXPECT_EQ(As<VideoPlayerCtrl>(c).rawImage.Get(),
                                   NodeObject(root, "Screen")->GetComponent<engine::RawImage>());
                     }},
                    {"m_VideoPlayer", "", {}, "the video player of its own object, looked up on first use"}},
         .children = R"([{"name": "Screen", "components": [{"type": "RawImage"}]}])"},
    };
}

// Fields and calls share one list per script type: rawImage also appears as a field of the
// VideoPlayerCtrl row above. The compiler does not notice when one of these strings falls out of
// step.
ScriptRows AudioScriptRows() {
    return {
        {"YarvVideoCtrl",
         {"Prepare", "Play", "Pause", "ReleaseRT", "Clear", "ParseConfig", "titleConfig", "subTitleIndex",
          "GetVideoPlayer", "GetVideoClipURL", "GetRawImage", "Init", "UpdateSubTittle", "Release"}},
        {"VideoPlayerCtrl", {"Play", "Stop", "Pause", "SetPlaybackSpeed", "RegisterCallBack", "rawImage", "isPlaying"}},
    };
}

}  // namespace reachable
