/*
 * Instantiates two particle templates, builds a pool from each and hands the pools to the particle
 * player's pool class, then shows one listed effect at a time. Enabling prepares the static
 * templates, pools and index range before the first effect is shown. The step, replay and go-to
 * methods pick an index and leave the swap of effects to ShowParticleAt. The pools and templates
 * are static, so all testers share them, while the index and the shown effect belong to one
 * instance.
 */
#include "actor/particles/ParticleSystemSerializationTester.h"

#include <charconv>

#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "actor/particles/ParticleSystemPlayer.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace YarvGame::Effects {

namespace {

void ShowControl(const engine::Handle<engine::Button>& button, bool visible) {
    if (engine::Button* b = button.Get()) b->sceneObject()->SetActive(visible);
}

void SetText(const engine::Handle<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.Get()) t->SetText(std::move(value));
}

}  // namespace

// The copy's handles still name the original's objects until RemapReferences has run on it.
std::unique_ptr<engine::Component> ParticleSystemSerializationTester::Clone() const {
    return std::make_unique<ParticleSystemSerializationTester>(*this);
}

// Covers the handles to scene objects and components; testCaseList names an asset, so it stays as
// copied.
void ParticleSystemSerializationTester::RemapReferences(const engine::ObjectRemap& remap) {
    poolRoot = remap(poolRoot);
    template01 = remap(template01);
    template02 = remap(template02);
    textTitle = remap(textTitle);
    textNum = remap(textNum);
    buttonNext = remap(buttonNext);
    buttonPrev = remap(buttonPrev);
    buttonGoto = remap(buttonGoto);
    inputFieldIndex = remap(inputFieldIndex);
    currentParticlePrefab = remap(currentParticlePrefab);
}

void ParticleSystemSerializationTester::RegisterComponent(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    using T = ParticleSystemSerializationTester;
    auto& type = Add<T>(registry, "ParticleSystemSerializationTester");
    type.fields["poolRoot"] = OfComponent<T>(NodeObject(&T::poolRoot));
    type.fields["template01"] = OfComponent<T>(NodeObject(&T::template01));
    type.fields["template02"] = OfComponent<T>(NodeObject(&T::template02));
    type.fields["buttonNext"] = OfComponent<T>(NodeComponent(&T::buttonNext));
    type.fields["buttonPrev"] = OfComponent<T>(NodeComponent(&T::buttonPrev));
    type.fields["buttonGoto"] = OfComponent<T>(NodeComponent(&T::buttonGoto));
    // OnEnable overwrites currentIndex and maxIndex, so of the three numbers only minIndex keeps
    // its loaded value.
    type.fields["currentIndex"] = Member(&T::currentIndex);
    type.fields["minIndex"] = Member(&T::minIndex);
    type.fields["maxIndex"] = Member(&T::maxIndex);
}

void ParticleSystemSerializationTester::OnEnable() {
    currentIndex = 0;
    ParticleSystemTestCaseData* list = testCaseList.Get();
    // The last valid index: 5 effects give 4, while a missing or empty list gives -1, which
    // ShowParticleAt takes as no data.
    maxIndex = (list ? int32_t(list->ParticlePrefabs.size()) : 0) - 1;
    s_PoolRoot = poolRoot;
    engine::Transform* self = transform();
    s_Template01 = template01 ? engine::Instantiate(template01.Get(), self) : nullptr;
    s_Template02 = template02 ? engine::Instantiate(template02.Get(), self) : nullptr;
    // The button may outlive the tester: the listener holds it by handle.
    if (engine::Button* go = buttonGoto.Get())
        go->onClick.AddListener([self = engine::Handle<ParticleSystemSerializationTester>(this)] {
            if (self) self->OnGotoButtonClicked();
        });
    // Init reads the static root and template copies set above, and the first effect plays only
    // once its pools are handed over.
    Init();
    ShowParticleAt(currentIndex);
}

void ParticleSystemSerializationTester::Init() {
    templateDict = {{"ParticleSystemTemplate01", PSTemplateType::ApplyActiveColorSpace},
                    {"ParticleSystemTemplate02", PSTemplateType::NotApplyActiveColorSpace}};
    // The game's own pool module is preferred. Without one, a holder that survives scene loads is
    // created, since the static handle is reused by later calls.
    if (!poolModule) poolModule = ResourceModule::poolModule;
    if (!poolModule) {
        engine::SceneObject* holder = engine::SceneObject::Create("PoolModule");
        engine::DontDestroyOnLoad(holder);
        poolModule = holder->AddComponent<PoolModule>();
    }
    for (const char* name : {"ParticleSystemTemplate01", "ParticleSystemTemplate02"}) {
        auto found = templateDict.find(name);
        if (found == templateDict.end()) {
            engine::Log::Error(std::string(name) + "不存在这个预设");
            break;
        }
        // The map is static, so a type that already has an entry keeps its pool when a tester is
        // enabled again.
        if (!poolDict.count(found->second)) {
            engine::SceneObject* copy = GetParticleTemplatePrefab(name);
            if (copy) {
                // Inactive, so that the template itself does not play in the scene.
                copy->SetActive(false);
                copy->SetName(name);
            }
            poolDict[found->second] = poolModule->CreatePool(name, copy, ParticleSystemPool::kInitialCount, false,
                                                             s_PoolRoot.Get(), ParticleSystemPool::kMaxCapacity);
        }
        // The map is passed by value: the first round hands over one type, the second both.
        ParticleSystemPool::SetPoolDictTest(poolDict);
    }
}

// Only the first copy's name is compared; any other name yields the second copy, which may be
// null.
engine::SceneObject* ParticleSystemSerializationTester::GetParticleTemplatePrefab(const std::string& name) const {
    engine::SceneObject* first = s_Template01.Get();
    return first && first->name() == name ? first : s_Template02.Get();
}

void ParticleSystemSerializationTester::ShowParticleAt(int32_t index) {
    ShowControl(buttonPrev, minIndex < index);
    ShowControl(buttonNext, index < maxIndex);
    if (maxIndex < 0) {
        engine::Log::Error("粒子测试数据为空！");
        return;
    }
    if (engine::Transform* shown = currentParticlePrefab.Get()) engine::DestroyImmediate(shown->sceneObject());
    // Cleared at once, so the early returns below leave no handle to the destroyed effect.
    currentParticlePrefab = nullptr;
    ParticleSystemTestCaseData* list = testCaseList.Get();
    // A negative index becomes a huge size_t and fails the same bounds test as one past the end.
    engine::SceneObject* effect =
        list && size_t(index) < list->ParticlePrefabs.size() ? list->ParticlePrefabs[size_t(index)].Get() : nullptr;
    if (!effect) return;
    engine::SceneObject* copy = engine::Instantiate(effect, transform());
    copy->transform()->SetPosition(glm::vec3(0.0f));
    currentParticlePrefab = copy->transform();
    auto* player = copy->GetComponent<ParticleSystemPlayer>();
    // Without a player the copy stays in the scene unplayed, and the next call destroys it because
    // its transform is already recorded.
    if (!player) {
        engine::Log::Error("例子测试数据上无法找到ParticleSystemPlayer组件！");
        return;
    }
    player->Play();
    SetText(textTitle, copy->name());
    // Shown counting from one: index 2 of 5 effects reads "3" here and "3/5" in the counter.
    if (engine::RichInputField* input = inputFieldIndex.Get()) input->SetText(std::to_string(index + 1));
    SetText(textNum, std::to_string(index + 1) + "/" + std::to_string(maxIndex + 1));
}

void ParticleSystemSerializationTester::ShowNextParticle() {
    // Clamped at the end: at index 4 of 5 effects the result is 4 again, and that effect is
    // rebuilt and replayed.
    currentIndex = std::min(maxIndex, currentIndex + 1);
    ShowParticleAt(currentIndex);
}

void ParticleSystemSerializationTester::ShowPreviousParticle() {
    currentIndex = std::max(minIndex, currentIndex - 1);
    ShowParticleAt(currentIndex);
}

void ParticleSystemSerializationTester::ReplayParticle() { ShowParticleAt(currentIndex); }

void ParticleSystemSerializationTester::OnGotoButtonClicked() {
    const std::string text = inputFieldIndex ? inputFieldIndex->text() : std::string();
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be one int32 number: "12a" stops before its end, " 3" fails on the
    // blank, and too large a value sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        engine::Log::Error("请输入整数");
        return;
    }
    // Undoes the display's counting from one: "3" selects index 2, and "0" gives -1, which is
    // refused below with the current effect left in place.
    const int32_t index = number - 1;
    if (minIndex <= index && index <= maxIndex) {
        currentIndex = index;
        ShowParticleAt(currentIndex);
    } else {
        engine::Log::Error("索引超出范围");
    }
}

}  // namespace YarvGame::Effects
