/*
 * Checks that the MD5 text is the same whichever way the bytes arrive: as a text, a byte vector, a
 * stream, a single file or a batch of files. Hashing a body in memory gives the expected value for
 * the file that holds it. The stream tests pin down one buffer that is shared between calls, so
 * each test that fills it clears it at the end.
 */
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "assets/download/MD5Job.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

using namespace YarvGame::AssetBundleModule;

TEST(MD5JobTest, TextsAreThirtyTwoLowerCaseDigitsWithLeadingZeros) {
    EXPECT_EQ(MD5Job::Md5Sum(std::string_view("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5Job::Md5Sum(std::string_view("中文")),
              MD5Job::Md5Sum(std::vector<uint8_t>{0xe4, 0xb8, 0xad, 0xe6, 0x96, 0x87}));
    // "363" hashes to a digest whose first byte is 0x00.
    EXPECT_EQ(MD5Job::Md5Sum(std::string_view("363")), "00411460f7c92d2124a67ea0f4cb5f85");
    // The other thirteen bytes are zero-initialised; 0x0a giving "0a" and 1 giving "01" shows that
    // each byte is padded to two digits.
    uint8_t digest[16] = {0x0a, 0, 1};
    EXPECT_EQ(MD5Job::_Md5Sum(digest), "0a000100000000000000000000000000");
    std::istringstream in("abc");
    EXPECT_EQ(MD5Job::Md5Sum(in), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5JobTest, FilesPlainCachedAndOnTheJobWorkers) {
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    for (int i = 0; i < 11; ++i) {
        // The parentheses choose the count-and-character constructor: i = 0 gives an empty file, i
        // = 10 gives 10000 times 'k'.
        std::string body(size_t(i * 1000), char('a' + i));
        dir.Write("f" + std::to_string(i), body);
        paths.push_back((dir / ("f" + std::to_string(i))).string());
        expected.push_back(MD5Job::Md5Sum(std::string_view(body)));
    }
    // A file that cannot be read yields an empty text and keeps its place, so results still match
    // paths by index.
    paths.push_back((dir / "missing").string());
    expected.push_back("");
    EXPECT_EQ(MD5Job::RunMD5Job(paths), expected);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(MD5Job::GenerateFileMD5(paths[i]), expected[i]);
        EXPECT_EQ(MD5Job::GenerateFileMD5Cached(paths[i]), expected[i]);
    }
    // A file larger than the first buffer grows it.
    std::string big(CacheStream::BufferBytes * 2 + 3, 'z');
    dir.Write("big", big);
    EXPECT_EQ(MD5Job::GenerateFileMD5Cached((dir / "big").string()), MD5Job::Md5Sum(std::string_view(big)));
    CacheStream::Clear();
}

TEST(CacheStreamTest, ReadGivesTheRestOfTheStreamOrNothing) {
    EXPECT_EQ(CacheStream::Read(nullptr), nullptr);
    std::istringstream empty("");
    EXPECT_EQ(CacheStream::Read(&empty), nullptr);
    std::istringstream in("0123456789");
    // Reading starts at the current position, so the first four characters are left out.
    in.seekg(4);
    auto* s = CacheStream::Read(&in);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->buffer.begin(), s->buffer.end()), "456789");
    EXPECT_EQ(s->position, 0u);
    // The result points at the shared stream itself, so a caller does not own it.
    EXPECT_EQ(&CacheStream::Stream(), s);
    EXPECT_FALSE(CacheStream::IsBusy());
    std::istringstream atEnd("ab");
    atEnd.seekg(2);
    EXPECT_EQ(CacheStream::Read(&atEnd), nullptr);
    CacheStream::Clear();
}
