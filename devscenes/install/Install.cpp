/*
 * Adds the scene components and then the battle harness, both to the default component registry.
 */
#include "devscenes/install/Install.h"

#include "devscenes/battle/TestBattleComponents.h"
#include "devscenes/scenes/DevComponents.h"

namespace devscenes {

void Install() {
    YarvGame::DevScenes::RegisterDevSceneComponents();
    YarvGame::Battle::RegisterTestBattleComponents();
}

}  // namespace devscenes
