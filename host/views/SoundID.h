#pragma once
// The sound a button plays on a click, and what the views need of the audio manager.

#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace LuaFramework {

// Component on a button: the id of the sound its clicks play.
class SoundID : public engine::Component {
public:
    std::vector<int> btnStateList;  // sound id per button state
    int soundID = 201;              // current sound id
    int defaultSoundID = 201;       // id restored when no state applies

    // The id authored on the template is the one every state falls back to.
    void Awake() override { defaultSoundID = soundID; }

    // The sound of a button state: its entry in the list, else the default.
    void SetBtnState(int state) {
        soundID = state >= 0 && size_t(state) < btnStateList.size() ? btnStateList[size_t(state)] : defaultSoundID;
    }
    void ResetState() { soundID = defaultSoundID; }

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SoundID>(*this); }
};

// The facade manager "AudioMgr" implements this, so that clickable views can play sounds without
// depending on the audio subsystem.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual void PlaySound(int id) = 0;
};

}  // namespace LuaFramework
