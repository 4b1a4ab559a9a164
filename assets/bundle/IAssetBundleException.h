#pragma once
// The receiver through which the bundle module reports load and download failures. The module only reports;
// the receiver decides what happens next.

#include <cstdint>
#include <string>

#include "assets/bundle/AssetBundleDefine.h"

namespace YarvGame::AssetBundleModule {

enum class EmAbExceptionType : int32_t {
    None = 0,
    LoadNoRes = 1,
    DownloadFinish = 2,
    TimeOut = 3,
    NetworkError = 4,
    DownloadError = 5,
};

class IAssetBundleException {
public:
    virtual ~IAssetBundleException() = default;
    virtual void LoadExceptionCallBack(EmAbExceptionType emAbExceptionType, const std::string& abName,
                                       AssetBundleDefine::AssetSubstitutionCallBack action) = 0;
    virtual void DownLoadExceptionCallBack(EmAbExceptionType emAbExceptionType, const std::string& abname) = 0;
};

}  // namespace YarvGame::AssetBundleModule
