#include "actor/install/Install.h"

#include "actor/animation/lookat/SpringBoneCollecter.h"
#include "actor/battle/BattleEngine.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "assets/resource/YarvPrefabPool.h"

namespace actor {

void Install() {
    YarvGame::YarvPrefabPool::defaultParent.Fill([] { return YarvGame::Battle::BattleEngine::GetPublicPrefabRoot(); });
    YarvGame::Runtime::SpringBoneCollecter::Install();
    YarvGame::ResourceModuleHelper::rootGo.Fill([](YarvGame::PoolRootType type) {
        using YarvGame::Battle::BattleEngine;
        switch (type) {
            case YarvGame::PoolRootType::ACTOR: return BattleEngine::GetActorRoot();
            case YarvGame::PoolRootType::UI: return BattleEngine::GetUIRoot();
            default: return BattleEngine::GetSkillRoot();
        }
    });
}

}  // namespace actor
