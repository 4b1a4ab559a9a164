// A program of its own: what it shows happens as the process exits, after the test has returned.

#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "tests/support/TempDir.h"

namespace {

// The first open of the process runs on a worker, the rest are still queued when main returns: the static
// objects then go while the workers finish them, and each of those opens records its bundle in the list of
// open ones. The sanitizers of the debug build fail the program on any write into a list already destroyed.
TEST(BundleOpensAtExit, OpensStillQueuedAtExitFindTheListOfOpenBundles) {
    static testsupport::TempDir dir;
    engine::AssetBundleWriter w("exit.ab");
    w.Add("a", "TextAsset", 49, "x");
    const std::string path = (dir / "exit.ab").string();
    w.WriteTo(path);
    ASSERT_TRUE(engine::AssetBundleCreateRequest::FromFile(path)->assetBundle());
    for (int i = 0; i < 2000; ++i) (void)engine::AssetBundleCreateRequest::FromFile(path);
}

}  // namespace
