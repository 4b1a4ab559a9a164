#pragma once
// The reference-counted switch in front of the UI feature's full-screen mirror flip: every holder opens it
// and closes it once, the flag is on while any holder still has it open, and the events fire once per change
// rather than once per holder. CameraMirrorLogic is one such holder for a camera, for the span of a clip.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Camera.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame::UI {

class ImageFlipper : public engine::Component {
public:
    engine::UiEvent<> OnImageFlipOpen;
    engine::UiEvent<> OnImageFlipClose;

    void Open();
    // More closes than opens would let one holder switch the flip off under another: refused with a warning.
    void Close();
    // Closes (firing the close event while the listeners are still there), then forgets every listener and
    // every holder.
    void Reset();

    bool isOpen() const { return isOpen_; }
    int32_t refCount() const { return refCount_; }

    void OnDestroy() override { Reset(); }
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void Apply();
    void DoOpen();
    void DoClose();

    bool isOpen_ = false;
    int32_t refCount_ = 0;
};

class CameraMirrorLogic {
public:
    // None without a camera.
    static std::unique_ptr<CameraMirrorLogic> Create(engine::Camera* camera);
    explicit CameraMirrorLogic(engine::Camera* camera);

    void OnEnter();
    void OnLeave();
    // Destroys the flipper at once when this logic added it (which resets it); a flipper that was already on
    // the camera stays for its other holders.
    static void Dispose(CameraMirrorLogic* logic);

    engine::Camera* camera() const { return camera_.Get(); }
    ImageFlipper* flipper() const { return flipper_.Get(); }
    bool hasComponent() const { return hasComponent_; }

private:
    engine::Handle<engine::Camera> camera_;
    engine::Handle<ImageFlipper> flipper_;
    bool hasComponent_ = true;
};

}  // namespace YarvGame::UI
