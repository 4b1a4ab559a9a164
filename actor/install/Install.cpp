/*
 * Connects the actor and battle side to the shared pooling and template code. It first hands the
 * prefab pool and the resource helper functions that answer with BattleEngine's roots, then
 * registers the component types that templates carry. It keeps no state of its own.
 */
#include "actor/install/Install.h"

#include "actor/animation/AnimationComponents.h"
#include "actor/animation/lookat/LookAtComponents.h"
#include "actor/animation/lookat/SpringBoneCollecter.h"
#include "actor/battle/BattleComponents.h"
#include "actor/battle/BattleEngine.h"
#include "actor/core/CoreComponents.h"
#include "actor/doll/DollComponents.h"
#include "actor/factory/FactoryComponents.h"
#include "actor/gacha/GachaComponents.h"
#include "actor/particles/ParticleSystemPlayer.h"
#include "actor/particles/ParticleSystemSerializationTester.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/assets/ComponentRegistry.h"

namespace actor {

void Install() {
    // Passed as a function, not a value, so BattleEngine is asked for the root when the function
    // runs.
    YarvGame::YarvPrefabPool::defaultParent.Fill([] { return YarvGame::Battle::BattleEngine::GetPublicPrefabRoot(); });
    YarvGame::Runtime::SpringBoneCollecter::Install();
    YarvGame::ResourceModuleHelper::rootGo.Fill([](YarvGame::PoolRootType type) {
        using YarvGame::Battle::BattleEngine;
        // Only ACTOR and UI have roots of their own; any other pool type, including one added to
        // the enum later, lands under the skill root.
        switch (type) {
            case YarvGame::PoolRootType::ACTOR: return BattleEngine::GetActorRoot();
            case YarvGame::PoolRootType::UI: return BattleEngine::GetUIRoot();
            default: return BattleEngine::GetSkillRoot();
        }
    });
    // The component types actor, interface and battle templates carry.
    YarvGame::Actor::RegisterCoreComponents();
    YarvGame::Actor::RegisterAnimationComponents();
    YarvGame::Actor::RegisterLookAtComponents();
    YarvGame::Actor::RegisterFactoryComponents();
    YarvGame::Gacha::RegisterGachaComponents();
    YarvGame::RegisterDollComponents();
    YarvGame::Battle::RegisterBattleComponents();
    // These two take the registry explicitly; the factory and gacha calls above reach the same
    // default one through their default argument.
    YarvGame::Effects::ParticleSystemPlayer::RegisterComponent(engine::ComponentRegistry::Default());
    YarvGame::Effects::ParticleSystemSerializationTester::RegisterComponent(engine::ComponentRegistry::Default());
}

}  // namespace actor
