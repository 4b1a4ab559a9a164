#include "actor/install/Install.h"

#include "actor/animation/lookat/SpringBoneCollecter.h"
#include "actor/battle/BattleEngine.h"
#include "assets/resource/YarvPrefabPool.h"

namespace actor {

void Install() {
    YarvGame::YarvPrefabPool::defaultParent.Fill([] { return YarvGame::Battle::BattleEngine::GetPublicPrefabRoot(); });
    YarvGame::Runtime::SpringBoneCollecter::Install();
}

}  // namespace actor
