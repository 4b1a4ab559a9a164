#include "audio/install/Install.h"

#include "audio/manager/AudioManager.h"
#include "host/frame/StartUpCommand.h"

namespace audio {

void Install() { LuaFramework::StartUpCommand::ProvideManager<YarvGame::Audio::AudioManager>("AudioMgr"); }

}  // namespace audio
