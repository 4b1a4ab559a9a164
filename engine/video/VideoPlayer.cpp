#include "engine/video/VideoPlayer.h"

namespace engine {

std::unique_ptr<Component> VideoPlayer::Clone() const {
    auto copy = std::make_unique<VideoPlayer>(*this);
    copy->playing_ = false;
    copy->playCount_ = 0;
    return copy;
}

}  // namespace engine
