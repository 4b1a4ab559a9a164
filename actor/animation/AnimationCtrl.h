#pragma once
// Plays an actor's legacy clip animation by animation kind: clip names are built from the actor's name and
// the kind's suffix, and each kind plays with its own wrap mode, layer, fade and speed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "actor/animation/AnimType.h"
#include "assets/pool/PoolCtrl.h"
#include "engine/anim/Animation.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Actor {

class AnimationCtrl {
public:
    // The actor is kept as its pooled component; its legacy animation is the one on its object.
    explicit AnimationCtrl(PoolCtrl* actorCtrl);

    float fFadeTime = 0.12f;

    void SetAnimNames();
    void SetAnimName(AnimType kind, const std::string& period);

    int CallAnim(AnimType kind, float fade, engine::WrapMode wrap, float speed, bool playSound);
    int CallAnim(AnimType kind) { return CallAnim(kind, 0.12f, engine::WrapMode::Default, 1.0f, false); }
    int CallAnim(AnimType kind, bool playSound) {
        return CallAnim(kind, 0.12f, engine::WrapMode::Default, 1.0f, playSound);
    }
    int CallAnim(AnimType kind, float fade, engine::WrapMode wrap, bool playSound) {
        return CallAnim(kind, fade, wrap, 1.0f, playSound);
    }
    void CallAnimWithTime(AnimType kind, float fade, engine::WrapMode wrap, int layer, float speed,
                          float normalizedTime);
    void PlaySpeIdle();
    void PlayGetHeroAnim();
    float GetAnimLength(AnimType kind);
    float GetRemainLength(AnimType kind);
    void Stop();
    void Stop(AnimType kind);
    bool SetAnimSpeed(AnimType kind, float speed);
    void Sample(engine::SceneObject* object, AnimType kind, float time);
    void Pause(bool pause);
    bool IsPlayingAnim(AnimType kind);
    bool IsPlaying();
    void RandomLoopPos(AnimType kind);

    const std::string& actorName() const { return m_sActorName; }
    const std::string& curAnimName() const { return m_sCurAnimName; }
    // The clip names of a kind (NONE answers IDLE's); empty before SetAnimNames.
    const std::vector<std::string>& NamesOf(AnimType kind) const;

private:
    int PlayAnim(AnimType kind, float fade, engine::WrapMode wrap, float speed);
    // A name of the kind's list, picked at random; its index goes to `index`. Empty for an empty list.
    std::string PickName(AnimType kind, int& index) const;
    // The kind's first clip name.
    std::string FirstName(AnimType kind) const;

    std::map<AnimType, std::vector<std::string>> AnimNames;
    engine::Handle<PoolCtrl> m_kActorCtrl;
    engine::Handle<engine::Animation> m_kAnimation;
    std::string m_sActorName;
    std::string m_sCurAnimName;
    std::map<std::string, float> m_hPauseMap;
    bool m_bPause = false;
};

}  // namespace YarvGame::Actor
