#pragma once
// The scripts' entry to voice messages: recording, upload and download of recorded files, playing them,
// speech to text, microphone and speaker levels. No voice service is connected behind it: every
// operation answers at once with its neutral result, and no event or callback is ever raised.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/script/LuaState.h"
#include "host/frame/Base.h"

namespace YarvGame::Audio {

// A multicast event the scripts subscribe functions to, any number of times.
class VoiceEvent {
public:
    void Add(const engine::LuaFunction& listener);
    // Drops the most recent subscription of that function; nothing when it has none.
    void Remove(const engine::LuaFunction& listener);
    void Clear() { listeners_.clear(); }
    size_t Count() const { return listeners_.size(); }

private:
    std::vector<engine::LuaFunction> listeners_;
};

class GMEManager : public LuaFramework::Manager {
public:
    // Callback shapes (none is raised): code, then texts.
    VoiceEvent OnAudioComplete;          // int, text
    VoiceEvent OnAudioStreamComplete;    // int, text, text, text
    VoiceEvent OnAudioStreamRunning;     // int, text, text, text
    VoiceEvent OnAudioDownloadComplete;  // int, text, text
    VoiceEvent OnAudioPlayComplete;      // int, text
    VoiceEvent OnAppPause;               // bool
    std::function<void(int32_t, std::string, std::string)> OnAudioUploadComplete;
    std::function<void(int32_t, std::string, std::string)> OnAudioToTextComplete;

    void Init(const std::string& openId, const std::string& authBuffer) {}
    void UnInit() {}
    void ClearEvent() {}
    void RegisterAuthBuffer(const std::string& authBuffer) {}
    void SetMessageLength(int32_t mills) {}
    void StartRecoding(const std::string& audioPath) {}
    int32_t StartStreamRecoding(const std::string& audioPath) { return 0; }
    int32_t PauseRecord() { return 0; }
    int32_t ResumeRecord() { return 0; }
    int32_t StopRecord() { return 0; }
    int32_t CancelRecord() { return 0; }
    int32_t GetMicLevel() { return 0; }
    int32_t GetMicVolume() { return 0; }
    void SetMicVolume(int32_t vol) {}
    int32_t GetSpeakerLevel() { return 0; }
    int32_t GetSpeakerVolume() { return 0; }
    void SetSpeakerVolume(int32_t vol) {}
    int32_t UploadRecordedFile(const std::string& filePath) { return 0; }
    int32_t DownloadRecordedFile(const std::string& fileID, const std::string& downloadFilePath) { return 0; }
    int32_t PlayRecordedFile(const std::string& filePath) { return 0; }
    int32_t StopPlayFile() { return 0; }
    int32_t GetFileSize(const std::string& filePath) { return 0; }
    int32_t GetVoiceFileDuration(const std::string& filePath) { return 0; }
    int32_t SpeechToText(const std::string& fileID) { return 0; }
    bool IsAudioExists(const std::string& audioPath) { return false; }
    int32_t CheckMicPermission() { return 0; }

    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }
};

}  // namespace YarvGame::Audio
