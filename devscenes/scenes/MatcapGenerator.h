#pragma once
// Bakes material-capture textures: the camera on the same object looks at a lit sphere, its picture is
// taken every frame, and a developer saves the one that looks right as a PNG file.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/image/ReadableTexture.h"

namespace YarvGame::DevScenes {

class MatcapGenerator : public engine::Component {
public:
    static constexpr int32_t kMaxSize = 8192;

    int32_t Size = 512;
    std::string folderPath = "Assets/MatcapTextures/";
    std::string FileName = "Default";
    std::shared_ptr<engine::ReadableTexture> GeneratedTexture;

    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MatcapGenerator>(*this); }

    // Writes the texture as folderPath + FileName + ".png" under the persistent data folder and returns the
    // file's path. Only builds with the developer switches write, and only to a relative place inside that
    // folder: otherwise, or when the file cannot be written, nothing is written and the result is empty.
    std::string SaveTexture(const engine::ReadableTexture* texture);
    void ApplyToMaterial() {}

private:
    bool sizeRefused_ = false;
};

}  // namespace YarvGame::DevScenes
