#pragma once
// Particle systems as far as the interface code drives them: played and stopped, nothing simulated.

#include "engine/core/Component.h"

namespace engine {

class ParticleSystem : public Component {
public:
    void Play() {
        playing_ = true;
        ++playCount_;
    }
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }
    std::unique_ptr<Component> Clone() const override;

private:
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace engine
