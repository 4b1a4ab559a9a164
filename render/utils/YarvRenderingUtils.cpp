#include "render/utils/YarvRenderingUtils.h"

#include "engine/assets/AssetTypes.h"

namespace YarvGame::Runtime::Rendering {

namespace {
constexpr int32_t kStencilReplace = 2;
constexpr int32_t kSkipTaaStencilBit = 16;
}  // namespace

void YarvRenderingUtils::EnableSkipTAA(engine::Material* material, bool enable) {
    if (!material || !material->HasProperty("_SkipTAA")) return;
    material->SetFloat("_SkipTAA", enable ? 0.0f : 1.0f);
    SetupSkipTAAProperties(material);
}

void YarvRenderingUtils::SetupSkipTAAProperties(engine::Material* material) {
    if (!material) return;
    switch (material->GetInt("_SkipTAA")) {
        case 0:
            material->SetInt("_TAAStencil", kSkipTaaStencilBit);
            material->SetInt("_TAAStencilMask", kSkipTaaStencilBit);
            material->SetInt("_TAAStencilPassOperate", kStencilReplace);
            break;
        case 1:
            material->SetInt("_TAAStencil", 0);
            material->SetInt("_TAAStencilMask", 0);
            material->SetInt("_TAAStencilPassOperate", 0);
            break;
        default: break;
    }
}

}  // namespace YarvGame::Runtime::Rendering
