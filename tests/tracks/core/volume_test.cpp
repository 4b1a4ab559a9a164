/*
 * Checks a track that puts a post-process volume object under the player while a clip runs and
 * gives it the clip's weight, priority, profile and layer; a layer-name helper and a volume
 * wrapper are also tested on their own. Tests build the timeline, put live profiles on the asset
 * or on a lending actor, start the controller and read the result through Volumes. Volumes are
 * removed at once as long as no frames run, but wait for the end of the frame after Player::Step,
 * so the kind of check depends on that.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/render/PostProcessVolume.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/PostProcessVolumeTrack.h"

namespace trackstest {
namespace {

using YarvTimeline::YarvPostProcessVolumeData;

class VolumeTrackTest : public TrackTest {
protected:
    // Layer names are static state shared by the whole test program, so a name set in one test
    // would still be there in the next.
    void TearDown() override {
        TrackTest::TearDown();
        engine::LayerMask::Reset();
    }
    // The volumes under the player, in the order they were made.
    std::vector<engine::Volume*> Volumes() {
        // Children without a volume component are skipped, so an index here need not match the
        // child index.
        std::vector<engine::Volume*> out;
        for (size_t i = 0; i < object->transform()->childCount(); ++i)
            if (auto* v = object->transform()->GetChild(i)->sceneObject()->GetComponent<engine::Volume>())
                out.push_back(v);
        return out;
    }
    // Gives write access to the data on the built asset, for profile handles that cannot be put in
    // the JSON. Call it after Make and before ctrl->Play. The cast throws if the clip holds data
    // of another type.
    YarvPostProcessVolumeData& Data(size_t clip) {
        const auto& t = ctrl->Asset()->GetOutputTracks().front();
        return const_cast<YarvPostProcessVolumeData&>(
            dynamic_cast<const YarvPostProcessVolumeData&>(*t->clips[clip]->templateData));
    }
};

// Clip one runs over [0, 2), clip two over [1, 3). At 0.25 s the 0.5 s ease-in gives weight 0.5.
// At 1.25 s the first is a quarter through its 1 s ease-out, 0.75, and the second a quarter
// through its ease-in, 0.25. The second volume does not exist before its clip is entered.
TEST_F(VolumeTrackTest, EachClipHasAGlobalVolumeFollowingItsWeight) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvPostProcessVolumeTrack", "volume")
        .Clip("YarvPostProcessVolumeClip", 0, 2, "YarvPostProcessVolumeData", {{"priority", 7}})
        .Ease(0.5, 1)
        .Clip("YarvPostProcessVolumeClip", 1, 2, "YarvPostProcessVolumeData", {{"layerNum", 3}})
        .Ease(1, 0);
    Make(tb.Duration(4));
    auto profile = engine::VolumeProfile::Create("Bloom");
    Data(0).profileAsset = engine::Handle<engine::VolumeProfile>(profile.get());
    ctrl->Play();
    At(0.25);
    std::vector<engine::Volume*> v = Volumes();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0]->weight, 0.5f) << "half way through the ease-in";
    EXPECT_TRUE(v[0]->isGlobal);
    EXPECT_FLOAT_EQ(v[0]->priority, 7);
    EXPECT_EQ(v[0]->sharedProfile(), profile.get());
    EXPECT_EQ(v[0]->sceneObject()->name(), "DynamicPostProcessVolume");
    EXPECT_EQ(v[0]->sceneObject()->hideFlags(), engine::HideFlags::DontSave);
    // The first clip sets no layerNum, so this is the default layer; the second clip sets 3.
    EXPECT_EQ(v[0]->sceneObject()->layer(), 21);
    At(0.5);
    EXPECT_FLOAT_EQ(v[0]->weight, 1);
    At(1.25);
    v = Volumes();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0]->weight, 0.75f);
    EXPECT_FLOAT_EQ(v[1]->weight, 0.25f);
    EXPECT_EQ(v[1]->sceneObject()->layer(), 3);
    EXPECT_EQ(v[1]->sharedProfile(), nullptr) << "no profile and no actor to lend one";
    At(2.5);
    EXPECT_EQ(Volumes().size(), 1u);
    ctrl->Stop();
    EXPECT_TRUE(Volumes().empty());
}

// Without a profile of its own the clip takes both profile and layer from the target's volume on
// first entry. Both are kept, so a second entry still uses "First" and layer 7 after the lender
// has changed.
TEST_F(VolumeTrackTest, ABorrowedProfileStaysForLaterEntries) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvPostProcessVolumeTrack", "volume")
        .Clip("YarvPostProcessVolumeClip", 0, 1, "YarvPostProcessVolumeData", {{"select", {{"target", 1}}}});
    Make(tb.Duration(3));
    auto first = engine::VolumeProfile::Create("First");
    auto second = engine::VolumeProfile::Create("Second");
    engine::SceneObject* lender = engine::SceneObject::Create("Lender");
    lender->SetLayer(7);
    auto* lent = lender->AddComponent<engine::Volume>();
    lent->SetSharedProfile(first.get());
    ctrl->targetActor = engine::Handle<engine::SceneObject>(lender);
    ctrl->Play();
    At(0.5);
    // Leaves the clip, which ends at 1 s. Going back to 0.5 s below then enters it a second time.
    At(2);
    lent->SetSharedProfile(second.get());
    lender->SetLayer(8);
    At(0.5);
    std::vector<engine::Volume*> v = Volumes();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->sharedProfile(), first.get());
    EXPECT_EQ(v[0]->sceneObject()->layer(), 7);
    ctrl->Stop();
}

TEST_F(VolumeTrackTest, VolumesGoAtTheEndOfTheFrameWhileFramesRun) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvPostProcessVolumeTrack", "volume")
        .Clip("YarvPostProcessVolumeClip", 0, 1, "YarvPostProcessVolumeData");
    Make(tb.Duration(2));
    // A frame has to run before the timeline starts, or the volume would be destroyed as soon as
    // the clip is left.
    engine::Player::Step(0.01f);
    ctrl->Play();
    At(0.5);
    ASSERT_EQ(Volumes().size(), 1u);
    // A handle turns false once its object is destroyed, whereas a raw pointer could not be tested
    // after that.
    engine::Handle<engine::Volume> volume(Volumes()[0]);
    At(1.5);
    EXPECT_TRUE(volume) << "still there until the frame ends";
    engine::Player::Step(0.01f);
    EXPECT_FALSE(volume);
    ctrl->Stop();
}

TEST_F(VolumeTrackTest, LayerIndexIsAPositionAmongTheNamedLayers) {
    engine::LayerMask::SetLayerName(2, "");
    ASSERT_TRUE(engine::LayerMask::SetLayerName(21, "PostFx"));
    EXPECT_EQ(YarvTimeline::LayerHelper::LayerNameList(), (std::vector<std::string>{"Default", "UI", "PostFx"}));
    // PostFx is layer 21 but third in the list, so its index is 2. Layer 2 has lost its name and
    // takes no place in the list. An unknown name gives -1.
    EXPECT_EQ(YarvTimeline::LayerHelper::LayerIndex("PostFx"), 2);
    EXPECT_EQ(YarvTimeline::LayerHelper::LayerIndex("Nowhere"), -1);
}

// Before CreateGo the setters have no component to write to, so the values are dropped and the
// getters give 0, empty text and null. Dispose must also work at that point.
TEST_F(VolumeTrackTest, AVolumeWithoutItsComponentReadsEmpty) {
    YarvTimeline::PostProcessVolume volume;
    volume.SetWeight(1);
    volume.SetPriority(3);
    EXPECT_EQ(volume.Priority(), 0);
    EXPECT_EQ(volume.LayerName(), "");
    EXPECT_EQ(volume.ProfileAsset(), nullptr);
    volume.Dispose();
    engine::Handle<engine::SceneObject> go(volume.CreateGo(nullptr, 5));
    EXPECT_EQ(volume.LayerName(), "UI");
    auto notAProfile = engine::Material::Create("NotAProfile", nullptr);
    auto profile = engine::VolumeProfile::Create("P");
    // Set first so that there is a profile to lose; otherwise the null below would prove nothing.
    volume.SetProfileAsset(profile.get());
    volume.SetProfileAsset(notAProfile.get());
    EXPECT_EQ(volume.ProfileAsset(), nullptr) << "what is not a profile clears it";
    volume.Dispose();
    EXPECT_FALSE(go) << "gone at once while no frames run";
}

}  // namespace
}  // namespace trackstest
