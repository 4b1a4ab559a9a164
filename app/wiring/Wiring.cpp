/*
 * Runs the install function of each built folder in one fixed sequence; nothing is returned and no
 * state is kept here.
 */
#include "app/wiring/Wiring.h"

#include "actor/install/Install.h"
#include "assets/install/Install.h"
#include "audio/install/Install.h"
#include "devscenes/install/Install.h"
#include "effects/install/Install.h"
#include "foundation/install/Install.h"
#include "host/install/Install.h"
#include "platform/install/Install.h"
#include "render/install/Install.h"
#include "scene/install/Install.h"
#include "startup/install/InstallStartUp.h"
#include "timeline/install/Install.h"
#include "tracks/install/Install.h"
#include "ui/install/InstallUi.h"
#include "ui_widgets/install/InstallUiWidgets.h"

namespace app {

void InstallBuiltFolders() {
    foundation::Install();
    host::Install();
    assets::Install();
    audio::Install();
    scene::Install();
    YarvGame::UI::InstallUi();
    YarvGame::UI::InstallUiWidgets();
    platform::Install();
    render::Install();
    timeline::Install();
    tracks::Install();
    actor::Install();
    devscenes::Install();
    effects::Install();
    // Stays last because it uses what the calls above filled. A new folder's call belongs above
    // this one and below those of the folders it depends on.
    YarvGame::StartUp::InstallStartUp();
}

}  // namespace app
