#pragma once
// A volume fade of a source on the scaled frame clock, quartic ease-in: the level moves by progress⁴ of
// the way, so a fade out falls late and a fade in rises late. It runs as a routine of the source and ends
// with it; the completion runs once, after the last step.

#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/routine/Routine.h"

namespace engine {

RoutineHandle FadeVolume(AudioSource& source, float to, float duration, std::function<void()> onComplete = {});

}  // namespace engine
