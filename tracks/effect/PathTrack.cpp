/*
 * Moves one object along a waypoint path by blending the path points that the playing clips name.
 * OnInit picks the object and records its pose, and SetUp, run at a moment chosen by initTiming,
 * moves the path into its space and makes the mixer ready. From then on OnMixerUpdate turns the
 * clips' points into path fractions, blends them by weight and has Place write the result to the
 * object. An object whose TrackMask opts out of path control sets ignoredByMask_, which stops
 * updates, clip handling and the final reset alike.
 */
#include "tracks/effect/PathTrack.h"

#include "engine/core/SceneObject.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/TrackMask.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackHelpers.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

engine::Playable YarvPathClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvPathData>(graph, *this);
}

void YarvPathMixer::OnInit() {
    engine::SceneObject* moved = controlType == ControlType::Object
                                     ? controlledObject.Get()
                                     : YarvTimelineUtils::GetTarget(targetSelect, timelineCtrl);
    // The handle is left empty when no object is found, and the later callbacks test it and do
    // nothing. The pose is recorded here, before Place can run, because OnMixerDestroy may have to
    // restore it.
    controlledTransform_ = engine::Handle<engine::Transform>(moved ? moved->transform() : nullptr);
    if (engine::Transform* t = controlledTransform_.Get()) {
        oriPosition = t->position();
        oriRotation = t->rotation();
    }
}

// Reads the component anew on each call. An object without a TrackMask, or no object at all,
// counts as not masked.
bool YarvPathMixer::MaskedOut() const {
    engine::Transform* t = controlledTransform_.Get();
    auto* mask = t ? t->sceneObject()->GetComponent<TrackMask>() : nullptr;
    return mask && mask->Has(TrackMaskEnum::Path);
}

void YarvPathMixer::SetUp() {
    YarvPath* p = path.Get();
    for (size_t i = 0, n = allPlayables()->size(); i < n; ++i)
        YarvTimelineUtils::SetRootSpace(p ? p->transform() : nullptr, spaceSelect, timelineCtrl, syncPosition,
                                        syncRotation);
    initted_ = true;
    // The mask is read last, so the path has been moved even when the object turns out to be opted
    // out. The flag is only ever raised in this mixer, so one hit holds for the rest of its life.
    if (MaskedOut()) ignoredByMask_ = true;
}

void YarvPathMixer::OnFirstFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    engine::Transform* moved = controlledTransform_.Get();
    if (!moved) return;
    // Only TrackStart sets up here. The two clip-based timings leave it to OnEnterClip, and until
    // that has happened OnMixerUpdate places nothing.
    if (initTiming == InitTiming::TrackStart) {
        SetUp();
        if (ignoredByMask_) return;
    }
    if (controlType != ControlType::Object) return;
    // With the clip-based timings SetUp may not have read the mask yet, so it is asked here before
    // the object is activated and its effect started.
    if (MaskedOut()) {
        ignoredByMask_ = true;
        return;
    }
    moved->sceneObject()->SetActive(true);
    YarvTimelineUtils::PlayEffect(moved->sceneObject(), true, 0.0f);
}

void YarvPathMixer::OnEnterClip(engine::Playable) {
    if (ignoredByMask_ || !controlledTransform_) return;
    // Every clip start re-seats the path, so a caster that moved between clips carries it along.
    const bool setUp =
        initTiming == InitTiming::EveryClipStart || (initTiming == InitTiming::FirstClipStart && !initted_);
    if (setUp) SetUp();
}

// Needs a live path, since p is used without a check. OnMixerUpdate tests the handle before
// calling.
float YarvPathMixer::NormalizedOf(const YarvPathData& data) const {
    YarvPath* p = path.Get();
    switch (data.positionUnits) {
        case YarvPathBase::PositionUnits::PathUnits:
            return p->FromPathNativeUnits(data.position, YarvPathBase::PositionUnits::Normalized);
        case YarvPathBase::PositionUnits::Distance: {
            // A distance of 3 on a path of length 12 gives 0.25. A path without length gives 0
            // instead of dividing by zero.
            const float length = p->PathLength();
            return length > 0 ? data.position / length : 0.0f;
        }
        // Other units are taken to be a fraction already and pass through without clamping.
        default: return data.position;
    }
}

// The value is read in the given units, whatever they are: OnMixerUpdate passes a fraction and
// OnLeaveClip passes path units. Rotation is left alone unless controlRotation is set.
void YarvPathMixer::Place(float pos, YarvPathBase::PositionUnits units) {
    engine::Transform* moved = controlledTransform_.Get();
    YarvPath* p = path.Get();
    if (!moved || !p) return;
    moved->SetPosition(p->EvaluatePositionAtUnit(pos, units));
    if (controlRotation) moved->SetRotation(p->EvaluateOrientationAtUnit(pos, units));
}

void YarvPathMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (!controlledTransform_ || ignoredByMask_ || !path) return;
    struct Active {
        float w = 0, u = 0;
        double time = 0, duration = 0;
    } found[2];
    // At most two clips are blended: the search stops at the second input with a positive weight,
    // in input order, and later ones are ignored.
    int count = 0;
    const std::vector<engine::Playable>& inputs = *allPlayables();
    for (size_t i = 0; i < inputs.size() && count < 2; ++i) {
        const float w = MixerPlayable.GetInputWeight(static_cast<int>(i));
        auto* data = inputs[i].GetBehaviourAs<YarvPathData>();
        if (!(w > 0) || !data) continue;
        found[count++] = Active{w, NormalizedOf(*data), inputs[i].GetTime(), inputs[i].GetDuration()};
    }
    // A side that stays unfilled has weight 0 and adds nothing to the sum below.
    Active from, to;
    if (count == 2) {
        const Active& a = found[0];
        const Active& b = found[1];
        // The clip further into its run is on its way out.
        const bool aIsFrom = a.time > b.time || (a.time == b.time && a.duration <= b.duration);
        from = aIsFrom ? a : b;
        to = aIsFrom ? b : a;
    } else if (count == 1) {
        // A lone clip below full weight blends with the start of the path, since the other side is
        // zero. At weight 0.5 and point 0.8 the object sits at 0.4, and at full weight it sits at
        // 0.8.
        const Active& only = found[0];
        if (only.w >= 1 || only.time < only.duration * 0.5)
            to = only;
        else
            from = only;
    }
    float p = from.w * from.u + to.w * to.u;
    // On a looped path a lower target is reached forward through the seam, not by running back.
    // From 0.9 to 0.1 at weights 0.25 and 0.75 the sum is 0.225 + 0.75 * 1.1 = 1.05, which wraps
    // to 0.05. A plain blend would give 0.3, far from both points.
    if (to.u < from.u && path->Looped()) {
        p = from.w * from.u + to.w * (to.u + 1.0f);
        if (p > 1.0f) p -= 1.0f;
    }
    if (initted_) Place(p, YarvPathBase::PositionUnits::Normalized);
}

// Puts the object at the very start of the path when a clip ends. Before set-up nothing is placed,
// as the path has not been moved into its space yet.
void YarvPathMixer::OnLeaveClip(engine::Playable) {
    if (ignoredByMask_ || !initted_) return;
    Place(0.0f, YarvPathBase::PositionUnits::PathUnits);
}

void YarvPathMixer::OnMixerDestroy() {
    engine::Transform* moved = controlledTransform_.Get();
    if (ignoredByMask_ || !moved) return;
    // Counterpart of the start in OnFirstFrame, needed only for a controlled scene object. The
    // effect call does not depend on resetOnFinish, which governs just the recorded pose.
    if (controlType == ControlType::Object) YarvTimelineUtils::PlayEffect(moved->sceneObject(), false, 0.0f);
    if (resetOnFinish) {
        moved->SetPosition(oriPosition);
        moved->SetRotation(oriRotation);
    }
}

engine::Playable YarvPathTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                 int inputCount) const {
    return CreateMixer<YarvPathMixer>(graph, inputCount, [&](YarvPathMixer& m) {
        // Copies the whole settings base in one assignment, so a setting added to YarvPathSettings
        // reaches the mixer without a change here, though it still needs its own Field in
        // RegisterPathTrack. The two references are not part of that base and must be resolved
        // against the graph.
        static_cast<YarvPathSettings&>(m) = *this;
        engine::Transform* controlled = controlledObject.Resolve(graph);
        m.controlledObject = engine::Handle<engine::SceneObject>(controlled ? controlled->sceneObject() : nullptr);
        m.path = engine::Handle<YarvPath>(path.Resolve(graph));
    });
}

void RegisterPathTrack(engine::TimelineTypeRegistry& types) {
    using T = engine::TrackAsset;
    using P = YarvPathTrack;
    using S = YarvPathSettings;
    // Builds the reader for a reference field, which fills only its exposedName; the object itself
    // is looked up later in CreateTrackMixer. The member type is deduced, so one helper serves
    // both the transform and the path reference.
    const auto reference = [](auto P::*member) {
        using R = std::remove_reference_t<decltype(std::declval<P>().*member)>;
        return FieldOf<T>(member, engine::fields::MemberSetter<R>(engine::fields::Value(&R::exposedName)));
    };
    types.AddTrack<P>("YarvPathTrack")
        .Field("initTiming", &S::initTiming)
        .Field("spaceSelect", trackfields::Nested<T>(&S::spaceSelect, trackfields::SpaceSelectMembers()))
        .Field("controlType", &S::controlType)
        .Field("targetSelect", RecordOf<T>(&S::targetSelect, TargetSelectMembers()))
        .Field("controlledObject", reference(&P::controlledObject))
        .Field("path", reference(&P::path))
        .Field("controlRotation", &S::controlRotation)
        .Field("resetOnFinish", &S::resetOnFinish)
        .Field("syncPosition", &S::syncPosition)
        .Field("syncRotation", &S::syncRotation);
    types.AddClip<YarvPathClip>("YarvPathClip");
    types.AddBehaviour<YarvPathData>("YarvPathData")
        .Field("positionUnits", &YarvPathData::positionUnits)
        .Field("position", &YarvPathData::position);
}

}  // namespace YarvTimeline
