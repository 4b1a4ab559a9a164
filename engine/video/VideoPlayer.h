#pragma once
// The video player as the interface code drives it: a clip, play-on-enable, play and stop. Nothing is
// decoded or shown; what was asked is recorded for tests.

#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class VideoPlayer : public Component {
public:
    Handle<VideoClip> clip;
    bool playOnAwake = true;

    void Play() {
        playing_ = true;
        ++playCount_;
    }
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

    void OnEnable() override {
        if (playOnAwake) Play();
    }
    void OnDisable() override { playing_ = false; }
    std::unique_ptr<Component> Clone() const override;

private:
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace engine
