/*
 * Steps through pairs of template lists and shows one side of the current pair as fresh instances,
 * with their clip memory as text. Start wires the buttons and shows the first pair; each button
 * then ends in Show, which destroys the old instances before it makes new ones. The handles in
 * shown_ are shared state: Show fills them, Update measures them and OnDestroy clears them. The
 * index current_ stays within the list, because the two stepping methods check the bounds before
 * they move it.
 */
#include "devscenes/scenes/AnimationClipCompressTest.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace YarvGame::DevScenes {

namespace {

// The clips a controller plays: an override controller's base clips with its replacements in their place.
void AddClipMemory(const engine::AnimatorController* controller, int64_t& total) {
    // Adds to the total without remembering what was counted, so a controller used by two
    // animators counts twice. An override controller without a base falls through to its own clip
    // list.
    if (!controller) return;
    if (const auto* overrides = dynamic_cast<const engine::AnimatorOverrideController*>(controller)) {
        if (const engine::AnimatorController* base = overrides->runtimeAnimatorController.Get()) {
            for (const auto& clip : base->animationClips) {
                if (!clip) continue;
                // Replacements are looked up by the base clip's name, and null means that the base
                // clip itself plays. With clips A and B and a replacement for B, the sum is A plus
                // the replacement.
                const engine::AnimationClip* played = overrides->OverrideOf(clip->name());
                total += (played ? played : clip.Get())->RuntimeMemorySize();
            }
            return;
        }
    }
    for (const auto& clip : controller->animationClips)
        if (clip) total += clip->RuntimeMemorySize();
}

}  // namespace

// Leaves out current_, startTime_, shown_ and listeners_ on purpose: with them, destroying the
// copy would remove the original's listeners and destroy its models. A new authored field must be
// added to this list by hand.
AnimationClipCompressTest::AnimationClipCompressTest(const AnimationClipCompressTest& other)
    : engine::Component(other),
      titleText(other.titleText),
      indexText(other.indexText),
      memoryText(other.memoryText),
      preButton(other.preButton),
      nextButton(other.nextButton),
      beforeButton(other.beforeButton),
      afterButton(other.afterButton),
      compareList(other.compareList) {}

void AnimationClipCompressTest::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto* text : {&titleText, &indexText, &memoryText}) *text = remap(*text);
    for (auto* button : {&preButton, &nextButton, &beforeButton, &afterButton}) *button = remap(*button);
    for (TemplatePair& pair : compareList)
        for (auto* list : {&pair.before, &pair.after})
            for (auto& item : *list) item = remap(item);
}

void AnimationClipCompressTest::Start() {
    startTime_ = engine::Time::time();
    // The callbacks hold a handle and not the bare pointer, so a click that comes after this
    // component is gone finds null and does nothing.
    const engine::Handle<AnimationClipCompressTest> self(this);
    auto listen = [&](const engine::Handle<engine::Button>& button, void (AnimationClipCompressTest::*action)()) {
        if (!button) return;
        const uint32_t id = button->onClick.AddListener([self, action] {
            if (AnimationClipCompressTest* test = self.Get()) (test->*action)();
        });
        // The id is the only way back to the listener, so it is kept with its button for
        // Unsubscribe.
        listeners_.push_back({button, id});
    };
    listen(preButton, &AnimationClipCompressTest::ShowPre);
    listen(nextButton, &AnimationClipCompressTest::ShowNext);
    listen(beforeButton, &AnimationClipCompressTest::ShowBefore);
    listen(afterButton, &AnimationClipCompressTest::ShowAfter);
    Show(false);
}

void AnimationClipCompressTest::Update() {
    // With a start at 12.5 the text is first written at 13.5, and from then on it is measured
    // again in each update.
    if (engine::Time::time() - startTime_ < 1.0f) return;
    if (memoryText) memoryText->SetText(FormatMemory(ShownClipMemory()));
}

void AnimationClipCompressTest::OnDestroy() {
    // The instances are made without a parent, so they are destroyed here explicitly.
    Unsubscribe();
    ClearShown();
}

void AnimationClipCompressTest::Unsubscribe() {
    // A button may be gone before this component, hence the check. Clearing the list makes a
    // second call harmless.
    for (const Listener& listener : listeners_)
        if (listener.button) listener.button->onClick.RemoveListener(listener.id);
    listeners_.clear();
}

void AnimationClipCompressTest::ShowPre() {
    // Stops at the first pair without wrapping round. A step always returns to the before side.
    if (current_ <= 0) return;
    --current_;
    Show(false);
}

void AnimationClipCompressTest::ShowNext() {
    // Adding 1 on the left avoids subtracting from an unsigned size: with an empty list, 1 >= 0
    // holds and nothing moves.
    if (current_ + 1 >= static_cast<int32_t>(compareList.size())) return;
    ++current_;
    Show(false);
}

void AnimationClipCompressTest::ShowBefore() { Show(false); }

void AnimationClipCompressTest::ShowAfter() { Show(true); }

void AnimationClipCompressTest::ClearShown() {
    for (const auto& model : shown_)
        if (model) engine::Destroy(model.Get());
    shown_.clear();
}

void AnimationClipCompressTest::Show(bool after) {
    ClearShown();
    // Counts from 1 for the reader: the first of five pairs reads 1/5, and an empty list reads
    // 0/0.
    if (indexText)
        indexText->SetText(engine::Format("{0}/{1}", compareList.empty() ? 0 : current_ + 1, compareList.size()));
    // Must come before the indexing below, as current_ is 0 even when there are no pairs.
    if (compareList.empty()) return;
    const TemplatePair& pair = compareList[size_t(current_)];
    std::string title;
    for (const auto& templ : after ? pair.after : pair.before) {
        // Empty entries are skipped before the separator is added, so templates A, none and B give
        // the title A/B.
        if (!templ) continue;
        if (!title.empty()) title += "/";
        title += templ->name();
        engine::SceneObject* model = engine::Instantiate(templ.Get());
        model->transform()->SetPosition({0.0f, 0.0f, 0.0f});
        // glm takes w first, so this is the identity: no rotation, whatever the template had.
        model->transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        shown_.emplace_back(model);
    }
    if (titleText) titleText->SetText(title);
}

int64_t AnimationClipCompressTest::ShownClipMemory() const {
    int64_t total = 0;
    for (const auto& model : shown_) {
        if (!model) continue;
        for (const engine::Animator* animator : model->GetComponentsInChildren<engine::Animator>(true))
            AddClipMemory(animator->runtimeAnimatorController.Get(), total);
    }
    return total;
}

std::string AnimationClipCompressTest::FormatMemory(int64_t bytes) {
    // Switches to megabytes at half of one: 524287 bytes read 512.00K, and 524288 read 0.50M.
    if (bytes < M / 2) return engine::Format("{0:F2}K", double(bytes) / double(K));
    return engine::Format("{0:F2}M", double(bytes) / double(M));
}

}  // namespace YarvGame::DevScenes
