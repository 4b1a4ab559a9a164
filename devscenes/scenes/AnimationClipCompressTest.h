#pragma once
// Compares models before and after their animation clips were compressed: shows one version of a pair of
// template lists at the origin and, from a second after it starts, the memory all their clips take.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace YarvGame::DevScenes {

struct TemplatePair {
    std::vector<engine::Handle<engine::SceneObject>> before;
    std::vector<engine::Handle<engine::SceneObject>> after;
};

class AnimationClipCompressTest : public engine::Component {
public:
    static constexpr int64_t K = 1024;
    static constexpr int64_t M = 1048576;

    engine::Handle<engine::Text> titleText;
    engine::Handle<engine::Text> indexText;
    engine::Handle<engine::Text> memoryText;
    engine::Handle<engine::Button> preButton;
    engine::Handle<engine::Button> nextButton;
    engine::Handle<engine::Button> beforeButton;
    engine::Handle<engine::Button> afterButton;
    std::vector<TemplatePair> compareList;

    AnimationClipCompressTest() = default;
    // A copy shows nothing and listens to nothing until it starts itself.
    AnimationClipCompressTest(const AnimationClipCompressTest& other);
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<AnimationClipCompressTest>(*this);
    }
    void RemapReferences(const engine::ObjectRemap& remap) override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ShowPre();
    void ShowNext();
    void ShowBefore();
    void ShowAfter();

    int32_t currentIndex() const { return current_; }
    const std::vector<engine::Handle<engine::SceneObject>>& shown() const { return shown_; }
    // Bytes of every clip of the shown models' animation controllers.
    int64_t ShownClipMemory() const;
    static std::string FormatMemory(int64_t bytes);

private:
    void Show(bool after);
    void ClearShown();
    void Unsubscribe();

    int32_t current_ = 0;
    float startTime_ = 0;
    std::vector<engine::Handle<engine::SceneObject>> shown_;
    struct Listener {
        engine::Handle<engine::Button> button;
        uint32_t id = 0;
    };
    std::vector<Listener> listeners_;
};

}  // namespace YarvGame::DevScenes
