/*
 * Implements the listener list behind the voice manager's events and publishes the manager to Lua.
 * Scripts do not receive the lists themselves: reading an event property creates a small reference
 * that pairs a handle to the manager with a pointer to one of its event members. Adding, removing
 * and counting go through that reference, which looks the manager up again on each call.
 */
#include "audio/voice/GMEManager.h"

#include <algorithm>

#include "engine/common/Exceptions.h"
#include "engine/core/Component.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Audio {

// Invalid functions are dropped silently. The same function may be added repeatedly, and each
// entry then needs its own Remove.
void VoiceEvent::Add(const engine::LuaFunction& listener) {
    if (listener.IsValid()) listeners_.push_back(listener);
}

// Searches from the back, so the latest of several equal entries goes: removing A from A, B, A
// leaves A, B. A reverse iterator's base lies one past its element, hence the step with std::next
// before base(). An unknown listener changes nothing.
void VoiceEvent::Remove(const engine::LuaFunction& listener) {
    auto it = std::find(listeners_.rbegin(), listeners_.rend(), listener);
    if (it != listeners_.rend()) listeners_.erase(std::next(it).base());
}

namespace {

// What the scripts hold of one of the manager's events: the manager by handle, so that an event kept
// past the manager's end is an error instead of a dangling list.
class VoiceEventRef {
public:
    VoiceEventRef(GMEManager* owner, VoiceEvent GMEManager::*event) : owner_(owner), event_(event) {}
    void Add(const engine::LuaFunction& f) { Event().Add(f); }
    void Remove(const engine::LuaFunction& f) { Event().Remove(f); }
    size_t Count() { return Event().Count(); }

private:
    // Every access passes through here, so the handle is checked each time and the list is never
    // reached through a manager that has gone.
    VoiceEvent& Event() {
        GMEManager* owner = owner_.Get();
        if (!owner) throw engine::InvalidOperationException("event of a destroyed object");
        return owner->*event_;
    }
    engine::Handle<GMEManager> owner_;
    VoiceEvent GMEManager::*event_;
};

// The event is a template argument, so each instance is a plain function taking only the manager,
// which is the form the property getters below use.
template <VoiceEvent GMEManager::*Event>
VoiceEventRef RefOf(GMEManager& manager) {
    return VoiceEventRef(&manager, Event);
}

}  // namespace

}  // namespace YarvGame::Audio

YARV_LUA_PUBLISH(GMEManager) {
    using YarvGame::Audio::GMEManager;
    using YarvGame::Audio::RefOf;
    using YarvGame::Audio::VoiceEventRef;
    engine::LuaClass<VoiceEventRef>("YarvGame.VoiceEvent")
        .Method("Add", &VoiceEventRef::Add)
        .Method("Remove", &VoiceEventRef::Remove)
        .Property("Count", &VoiceEventRef::Count);
    // The six events bound as properties yield a VoiceEventRef, whereas OnAudioUploadComplete and
    // OnAudioToTextComplete are bound directly as fields and do not pass through its check.
    engine::LuaClass<GMEManager>("GMEManager")
        .Property("OnAudioComplete", &RefOf<&GMEManager::OnAudioComplete>)
        .Property("OnAudioStreamComplete", &RefOf<&GMEManager::OnAudioStreamComplete>)
        .Property("OnAudioStreamRunning", &RefOf<&GMEManager::OnAudioStreamRunning>)
        .Property("OnAudioDownloadComplete", &RefOf<&GMEManager::OnAudioDownloadComplete>)
        .Property("OnAudioPlayComplete", &RefOf<&GMEManager::OnAudioPlayComplete>)
        .Property("OnAppPause", &RefOf<&GMEManager::OnAppPause>)
        .Field("OnAudioUploadComplete", &GMEManager::OnAudioUploadComplete)
        .Field("OnAudioToTextComplete", &GMEManager::OnAudioToTextComplete)
        .Method("Init", &GMEManager::Init)
        .Method("UnInit", &GMEManager::UnInit)
        .Method("ClearEvent", &GMEManager::ClearEvent)
        .Method("RegisterAuthBuffer", &GMEManager::RegisterAuthBuffer)
        .Method("SetMessageLength", &GMEManager::SetMessageLength)
        .Method("StartRecoding", &GMEManager::StartRecoding)
        .Method("StartStreamRecoding", &GMEManager::StartStreamRecoding)
        .Method("PauseRecord", &GMEManager::PauseRecord)
        .Method("ResumeRecord", &GMEManager::ResumeRecord)
        .Method("StopRecord", &GMEManager::StopRecord)
        .Method("CancelRecord", &GMEManager::CancelRecord)
        .Method("GetMicLevel", &GMEManager::GetMicLevel)
        .Method("GetMicVolume", &GMEManager::GetMicVolume)
        .Method("SetMicVolume", &GMEManager::SetMicVolume)
        .Method("GetSpeakerLevel", &GMEManager::GetSpeakerLevel)
        .Method("GetSpeakerVolume", &GMEManager::GetSpeakerVolume)
        .Method("SetSpeakerVolume", &GMEManager::SetSpeakerVolume)
        .Method("UploadRecordedFile", &GMEManager::UploadRecordedFile)
        .Method("DownloadRecordedFile", &GMEManager::DownloadRecordedFile)
        .Method("PlayRecordedFile", &GMEManager::PlayRecordedFile)
        .Method("StopPlayFile", &GMEManager::StopPlayFile)
        .Method("GetFileSize", &GMEManager::GetFileSize)
        .Method("GetVoiceFileDuration", &GMEManager::GetVoiceFileDuration)
        .Method("SpeechToText", &GMEManager::SpeechToText)
        .Method("IsAudioExists", &GMEManager::IsAudioExists)
        .Method("CheckMicPermission", &GMEManager::CheckMicPermission);
}
