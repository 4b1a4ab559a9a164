#pragma once
// The platform identity the client sees: it presents the Android phone the client targets. The
// folders come from the command line (InitializeIo); the device facts are fixed defaults that tests
// and tools may replace. Readable from any thread.

#include <memory>
#include <string>

namespace engine {

struct PlatformInfo {
    std::string platformName = "Android";  // the running platform as the engine names it
    bool isMobilePlatform = true;
    bool isEditor = false;

    std::string packagePath;          // the read-only package folder
    std::string streamingAssetsPath;  // streaming assets inside the package (the package folder itself)
    std::string persistentDataPath;   // the writable data folder, without a trailing separator
    std::string temporaryCachePath;   // scratch files; under the data folder

    std::string deviceModel = "Yarv Reference Phone";
    std::string deviceName = "yarv-phone";
    std::string deviceUniqueIdentifier = "00000000000000000000000000000000";
    std::string operatingSystem = "Android OS 13 / API-33";
    std::string systemLanguage = "ChineseSimplified";
    int systemMemorySizeMb = 8192;
    int processorCount = 8;
    std::string applicationIdentifier = "com.yarv.client";
    std::string applicationVersion = "1.0.0";
    int applicationVersionCode = 1;  // the installed package's integer version code

    std::string processorType = "ARMv8 Processor";
    std::string graphicsDeviceName = "Yarv Reference GPU";
    std::string graphicsDeviceVersion = "OpenGL ES 3.2";
    int graphicsMemorySizeMb = 2048;
    bool supportsComputeShaders = true;
    float batteryLevel = -1;  // 0 to 1; -1 when the level cannot be read
};

class Platform {
public:
    // A snapshot; stays valid when the identity is replaced afterwards.
    static std::shared_ptr<const PlatformInfo> Info();
    static void Set(PlatformInfo info);
    // Back to the defaults, with no folders.
    static void Reset();

    static std::string PlatformName();
    static std::string StreamingAssetsPath();
    static std::string PersistentDataPath();
    static std::string TemporaryCachePath();
    static std::string PackagePath();
};

// Sets the package and data folders, creates the data folder when missing and opens the
// preferences store in it. Throws IOException (with the folder in the message) when the package
// folder is missing or unreadable or the data folder cannot be created or written.
void InitializeIo(const std::string& packageDir, const std::string& dataDir);
// Saves and closes the preferences store.
void ShutdownIo();

}  // namespace engine
