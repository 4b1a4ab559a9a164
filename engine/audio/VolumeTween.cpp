/*
 * Fades a source's volume with a coroutine started on that source, from its level at the call.
 */
#include "engine/audio/VolumeTween.h"

#include <algorithm>

#include "engine/time/Time.h"

namespace engine {

namespace {

Routine Fade(Handle<AudioSource> source, float from, float to, float duration, std::function<void()> onComplete) {
    float elapsed = 0;
    // Tested again after each frame: once the source is gone, the fade ends without calling
    // onComplete.
    while (source) {
        float p = duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
        // Halfway through, 0.5 gives 0.0625, so a fade from 1 to 0 is still at 0.9375.
        float p4 = p * p * p * p;
        source->SetVolume(from + (to - from) * p4);
        if (p >= 1.0f) {
            if (onComplete) onComplete();
            co_return;
        }
        co_await NextFrame();
        elapsed += Time::deltaTime();
    }
}

}  // namespace

RoutineHandle FadeVolume(AudioSource& source, float to, float duration, std::function<void()> onComplete) {
    return source.StartRoutine(
        Fade(Handle<AudioSource>(&source), source.volume(), to, duration, std::move(onComplete)));
}

}  // namespace engine
