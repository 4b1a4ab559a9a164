#pragma once
// The component-per-cube presentation of the magic cube: each child cube breathes, collapses toward the
// centre and returns on its own per-frame step; the manager starts, spreads and switches them.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include "actor/gacha/GachaTypes.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Curve.h"
#include "engine/routine/Routine.h"

namespace YarvGame::Gacha {

// Where the layer objects lie below the cube's object; the layer number (1 ...) follows.
inline constexpr const char* kCubeLayerPath = "Root/Pre_MagicCube_03/BOX_mofang_TEST_0";

// Squared distance below 1e-10.
bool CubeVectorEqual(const glm::vec3& a, const glm::vec3& b);
// Straight toward `target` by at most `step`, landing on it when that is enough.
glm::vec3 CubeMoveTowards(const glm::vec3& from, const glm::vec3& target, float step);
// Local coordinate plus 4.5 per axis, rounded to nearest with ties to even: keys run 1 ... 8.
glm::ivec3 CubeGridKey(const glm::vec3& localPosition);
// The unit steps toward the centre, one per non-zero component, x then y then z; held in place, as the
// per-frame job's collapse start asks for them for every slot.
struct CubeSteps {
    std::array<glm::ivec3, 3> items{};
    int32_t count = 0;
    bool empty() const { return count == 0; }
    const glm::ivec3* begin() const { return items.data(); }
    const glm::ivec3* end() const { return items.data() + count; }
};
CubeSteps CubeStepsToCentre(const glm::vec3& position);
// Fisher-Yates-like shuffle whose partner index never reaches the last slot (the presentation's own order).
template <class T>
void RandomList(T* items, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t j = engine::Random::Range(0, count - 1);
        if (j != i) std::swap(items[i], items[j]);
    }
}
template <class T>
void RandomList(std::vector<T>& list) {
    RandomList(list.data(), static_cast<int32_t>(list.size()));
}
inline void RandomList(CubeSteps& steps) { RandomList(steps.items.data(), steps.count); }
// The first position whose running weight total reaches a draw in 1 ... sum; -1 when none does.
int32_t PickByWeight(const std::vector<int32_t>& weights);

class GachaCube : public engine::Component {
public:
    CubeState curState = CubeState::NONACTIVATED;
    std::vector<engine::AnimationCurve> curveList;
    std::vector<int32_t> weight;
    float currentFrameIndex = 0.0f;
    float animatorTime = 5.0f;
    bool isLoop = true;
    engine::Handle<engine::SceneObject> distanceReference;
    float distanceParam = 0.0f;
    glm::vec3 originalPosition{0.0f};
    float collapseSpeed = 0.0f;
    int32_t layerNum = 0;
    bool collapseCanMove = false;
    bool isActivatedStop = false;
    bool isRecoverCollapse = false;
    float circulationStopTime = 0.0f;
    float circulationWaitTime = 0.0f;
    std::vector<CubeCollapseType> collapseList;
    std::vector<int32_t> collapseweight;

    void SetCubeState(CubeState state) {
        if (curState != state) curState = state;
    }
    void SetCubeParameter(const std::vector<engine::AnimationCurve>& curves, const std::vector<int32_t>& weights,
                          float duration);
    void SetCubeParameter(const std::vector<engine::AnimationCurve>& curves, const std::vector<int32_t>& weights,
                          float duration, engine::SceneObject* reference, float distance);
    void SetWaitTime(float f);
    void SetCubeCollapseParam(float speed, const glm::vec3& target) {
        collapseSpeed = speed;
        collapseTarget = target;
    }
    const glm::vec3& CollapseTarget() const { return collapseTarget; }
    const engine::AnimationCurve& Curve() const { return curve; }

    void Start() override;
    void Update() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<GachaCube>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { distanceReference = remap(distanceReference); }

private:
    void SetCurveForWeight();
    void CubeActivatedMove(float dt);
    void CubeDistanceActivatedMove();
    void CommonCollapseMove(float dt);
    void CubeCollapseMoveRecover(float dt);

    engine::AnimationCurve curve{{{0.0f, 1.0f}, {1.0f, 1.0f}}};
    glm::vec3 collapseTarget{0.0f};
};

class GachaCubeManager : public engine::Component {
public:
    int32_t childCubeNum = 8;
    int32_t childLayerNum = 3;
    CubeMethod curMethod = CubeMethod::AWAIT;
    engine::Handle<engine::SceneObject> quorin;
    glm::vec3 originalCube{8.0f, 8.0f, 8.0f};
    float awaitTriggerTime = 1.0f;
    float awaitAnimatorTime = 1.0f;
    float awaitAnimatorFloatTime = 0.0f;
    std::vector<engine::AnimationCurve> awaitAnimatorCurveList;
    std::vector<int32_t> awaitAnimatorWeight;
    float awaitfirstLayerTime = 0.0f;
    float awaitsecondLayerTime = 0.0f;
    float awaitthirdLayerTime = 0.0f;
    engine::Handle<engine::SceneObject> distanceReference;
    float distanceParam = 0.0f;
    float collapseSpeed = 0.0f;
    glm::vec2 firstLayerTimeInterval{0.0f};
    glm::vec2 secondLayerTimeInterval{0.0f};
    glm::vec2 thirdLayerTimeInterval{0.0f};
    glm::vec2 triggerTimeInterval{0.0f};
    std::vector<CubeCollapseType> collapseAnimatorList;
    std::vector<int32_t> collapseAnimatorWeight;

    void OnClickCollapse();
    void OnClickAwait();
    static engine::Routine DelayToInvoke(std::function<void()> action, float delaySeconds);

    void Start() override;

    // The authored set-up; a copy collects its own child cubes when it starts.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<GachaCubeManager>(*this);
        copy->childCubeArray.clear();
        copy->stopAwait = false;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        quorin = remap(quorin);
        distanceReference = remap(distanceReference);
    }

    // The cube at a grid key, or none.
    GachaCube* CubeAt(const glm::ivec3& key) const;
    size_t cubeCount() const { return childCubeArray.size(); }
    // The key breathing starts from.
    glm::ivec3 StartCube() const;

private:
    struct KeyLess {
        bool operator()(const glm::ivec3& a, const glm::ivec3& b) const {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        }
    };
    bool CollectLayer(engine::Transform* layer, int32_t n);
    void AwaitAddComponent(const glm::ivec3& key);
    void AnimatorDiffusion(const glm::ivec3& key);
    void OpenCollapse();
    void CollapseTarget(const glm::ivec3& key);
    void SpreadCollapse(const glm::ivec3& key);
    glm::ivec3 CollapseGetTarget(const glm::ivec3& key, bool& spread);
    void Later(float seconds, std::function<void()> action);
    static float Draw(const glm::vec2& interval);

    std::map<glm::ivec3, engine::Handle<engine::SceneObject>, KeyLess> childCubeArray;
    bool stopAwait = false;
};

}  // namespace YarvGame::Gacha
