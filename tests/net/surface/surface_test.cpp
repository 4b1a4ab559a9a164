// What the scripts see of the networking layer: every script-facing class with the members it must
// publish.
#include <gtest/gtest.h>

#include "tests/support/ScriptSurface.h"

namespace {

TEST(NetSurface, EveryScriptFacingMemberIsPublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"YarvGame.Network.MultiThreadDownloadMgr", {
            "Add", "Remove", "IsExistDownload", "ForceDispose", "Clear", "downloadDict"}},
        {"YarvGame.Network.FTPTool", {
            "New", "SetUsrPwd", "UploadStr", "UploadStrSync", "Upload", "UploadAsync", "Download", "Credentials"}},
    })"),
              "");
}

}  // namespace
