#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "net/ftp/FTPTool.h"
#include "tests/support/ftp/FilePeers.h"
#include "tests/support/loopback/Loopback.h"

namespace fs = std::filesystem;
using engine::LogLevel;
using YarvGame::Network::FTPTool;
using YarvGame::Network::FTPToolSettings;
using YarvGame::Network::SftpClient;

namespace {

const std::string kHost = "127.0.0.1";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
    return bytes;
}

bool AnyLineContains(engine::CaptureSink& sink, const std::string& text) {
    for (auto& line : sink.Lines())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

class FTPToolTest : public ::testing::Test {
protected:
    void TearDown() override { FTPTool::Reset(); }
};

class SftpPeerTest : public FTPToolTest {
protected:
    void SetUp() override {
        if (!peer.SkipReason().empty()) GTEST_SKIP() << "sshd test peer unavailable: " << peer.SkipReason();
        FTPToolSettings s;
        s.userName = peer.User();
        s.password = peer.Password();
        s.hostKeySha256 = peer.HostKeySha256();
        FTPTool::Configure(s);
    }

    std::shared_ptr<SftpClient> Connected() {
        auto client = FTPTool::_Create(kHost, peer.Port());
        client->Connect();
        return client;
    }

    testsupport::SshdPeer peer;
};

}  // namespace

TEST_F(FTPToolTest, SetUsrPwdReplacesTheCredentialOnlyWhenSomethingChanges) {
    FTPTool::SetUsrPwd("alice", "pw1");
    auto first = FTPTool::Credentials();
    ASSERT_TRUE(first);
    FTPTool::SetUsrPwd("alice", "pw1");
    EXPECT_EQ(first.get(), FTPTool::Credentials().get());
    FTPTool::SetUsrPwd("alice", "pw2");
    auto second = FTPTool::Credentials();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ("pw2", second->Password);
    EXPECT_EQ("pw1", first->Password);  // a credential already handed out is never edited
    EXPECT_EQ(std::vector<std::string>{"/"}, FTPTool::separator);
}

TEST_F(FTPToolTest, WithoutAnAccountOrHostKeyNothingConnects) {
    engine::ScopedLogCapture cap;
    FTPTool::Upload(kHost, "a.txt", 1, {1, 2}, false);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "FTP上传出错，host:127.0.0.1,path:a.txt"));
    EXPECT_TRUE(cap->Contains(LogLevel::Exception, "no FTP account is configured"));

    cap->Clear();
    FTPToolSettings s;
    s.userName = "bob";
    s.password = "secret-pw";
    FTPTool::Configure(s);
    EXPECT_FALSE(FTPTool::Download(kHost, 1, "x").has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "FTP下载文件失败：127.0.0.1, x"));
    EXPECT_TRUE(cap->Contains(LogLevel::Exception, "no known-hosts file or host key fingerprint"));
    EXPECT_FALSE(AnyLineContains(*cap, "secret-pw"));
}

TEST_F(FTPToolTest, DownloadUrlRejectsWhatItCannotFetch) {
    EXPECT_THROW(FTPTool::Download(std::string("not a url")), std::invalid_argument);
    EXPECT_THROW(FTPTool::Download(std::string("file:///etc/passwd")), std::invalid_argument);
    EXPECT_THROW(FTPTool::Download(std::string("sftp://127.0.0.1/x")), std::invalid_argument);
}

TEST_F(FTPToolTest, AsyncUploadToAServerThatNeverAnswersGivesUpAfterFourSeconds) {
    // A listening socket that is never served: the TCP connect succeeds, the SSH greeting never comes.
    testsupport::LoopbackListener silent;
    ASSERT_TRUE(silent.ok());
    int port = silent.port();

    FTPToolSettings s;
    s.userName = "someone";
    s.password = "pw";
    s.hostKeySha256 = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    FTPTool::Configure(s);
    engine::ScopedLogCapture cap;
    auto start = std::chrono::steady_clock::now();
    FTPTool::UploadStr(kHost, "logs/a.txt", port, "hello", true);
    auto returned = std::chrono::steady_clock::now() - start;
    FTPTool::WaitForUploads();
    auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_LT(returned, std::chrono::seconds(1));
    EXPECT_GE(elapsed, std::chrono::milliseconds(3500));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "FTP上传出错，host:127.0.0.1,path:logs/a.txt"));
    EXPECT_EQ(1u, cap->Count(LogLevel::Exception));
}

TEST_F(SftpPeerTest, MakeDirsCreatesEveryFolderAndEndsInTheLast) {
    fs::path home = peer.Home();
    peer.MakeFolder("logs");
    peer.PutFile("logs/keep.txt", "kept");
    auto client = Connected();
    FTPTool::_MakeDirs(*client, "logs/2024/05/app.txt");
    EXPECT_EQ("logs/2024/05", client->WorkingDirectory());
    EXPECT_TRUE(fs::is_directory(home / "logs/2024/05"));
    EXPECT_FALSE(fs::exists(home / "logs/2024/05/app.txt"));
    EXPECT_EQ("kept", ReadFile(home / "logs" / "keep.txt"));  // an existing folder is entered, not remade

    auto bare = Connected();
    FTPTool::_MakeDirs(*bare, "app.txt");
    EXPECT_EQ("", bare->WorkingDirectory());
    EXPECT_FALSE(fs::exists(home / "app.txt"));

    // A folder with the file's name is still a folder: every part but the last is made.
    auto repeat = Connected();
    FTPTool::_MakeDirs(*repeat, "x/y/x");
    EXPECT_EQ("x/y", repeat->WorkingDirectory());
    EXPECT_TRUE(fs::is_directory(home / "x/y"));

    SftpClient notConnected(kHost, peer.Port(), FTPTool::Credentials(), {"", peer.HostKeySha256()});
    FTPTool::_MakeDirs(notConnected, "q/r.txt");
    EXPECT_FALSE(fs::exists(home / "q"));
}

TEST_F(SftpPeerTest, UploadsArriveByteForByteAndDownloadGivesThemBack) {
    fs::path home = peer.Home();
    auto bytes = AllByteValues();
    engine::ScopedLogCapture cap;

    FTPTool::Upload(kHost, "logs/2024/05/app.txt", peer.Port(), bytes, true);
    ASSERT_TRUE(fs::exists(home / "logs/2024/05/app.txt")) << peer.ServerLog();
    std::string onDisk = ReadFile(home / "logs/2024/05/app.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), onDisk);

    FTPTool::UploadAsync(kHost, "async/deep/b.bin", peer.Port(), bytes, true);
    FTPTool::UploadStr(kHost, "text.txt", peer.Port(), "文本 text", false);
    FTPTool::WaitForUploads();
    EXPECT_EQ(onDisk, ReadFile(home / "async/deep/b.bin"));
    EXPECT_EQ("文本 text", ReadFile(home / "text.txt"));

    // An existing file is truncated, not appended to.
    FTPTool::UploadStrSync(kHost, "text.txt", peer.Port(), "short", false);
    EXPECT_EQ("short", ReadFile(home / "text.txt"));

    auto back = FTPTool::Download(kHost, peer.Port(), "logs/2024/05/app.txt");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(bytes, *back);
    EXPECT_EQ(0u, cap->Count(LogLevel::Error));
    EXPECT_EQ(0u, cap->Count(LogLevel::Exception));
    EXPECT_FALSE(AnyLineContains(*cap, peer.Password()));
}

TEST_F(SftpPeerTest, FailuresAreLoggedNotRaised) {
    fs::path home = peer.Home();
    engine::ScopedLogCapture cap;

    EXPECT_FALSE(FTPTool::Download(kHost, peer.Port(), "missing.txt").has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "FTP下载文件失败：127.0.0.1, missing.txt"));

    // Without autoCreateDir the folder must already exist.
    cap->Clear();
    FTPTool::Upload(kHost, "nofolder/x.txt", peer.Port(), {1}, false);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "FTP上传出错，host:127.0.0.1,path:nofolder/x.txt"));

    // A failure after the asynchronous transfer began is reported by its completion.
    cap->Clear();
    FTPTool::UploadAsync(kHost, "nofolder/y.txt", peer.Port(), {1}, false);
    FTPTool::WaitForUploads();
    EXPECT_EQ(0u, cap->Count(LogLevel::Error));
    EXPECT_EQ(1u, cap->Count(LogLevel::Exception));

    cap->Clear();
    FTPTool::SetUsrPwd(peer.User(), "wrong-password");
    FTPTool::Upload(kHost, "w.txt", peer.Port(), {1}, false);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "FTP上传出错，host:127.0.0.1,path:w.txt"));
    EXPECT_FALSE(fs::exists(home / "w.txt"));
    EXPECT_FALSE(AnyLineContains(*cap, "wrong-password"));
}

TEST_F(SftpPeerTest, HostKeyIsCheckedAgainstKnownHostsOrFingerprint) {
    fs::path home = peer.Home();
    struct Case {
        const char* name;
        std::string knownHosts;
        std::string sha256;
        bool accepted;
    } cases[] = {
        {"known_hosts with the key", peer.KnownHostsFile(), "", true},
        {"fingerprint without prefix", "", peer.HostKeySha256().substr(7), true},
        {"known_hosts with another key", peer.WrongKnownHostsFile(), "", false},
        {"empty known_hosts", (fs::path(peer.Home()).parent_path() / "none").string(), "", false},
        {"other fingerprint", "", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
    };
    { std::ofstream(fs::path(peer.Home()).parent_path() / "none") << ""; }
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FTPToolSettings s;
        s.userName = peer.User();
        s.password = peer.Password();
        s.knownHostsFile = c.knownHosts;
        s.hostKeySha256 = c.sha256;
        FTPTool::Configure(s);
        std::string name = "k" + std::to_string(n++) + ".txt";
        engine::ScopedLogCapture cap;
        FTPTool::Upload(kHost, name, peer.Port(), {7, 8, 9}, false);
        EXPECT_EQ(c.accepted, fs::exists(home / name));
        EXPECT_EQ(!c.accepted, cap->Contains(LogLevel::Error, "FTP上传出错"));
    }
}

TEST_F(FTPToolTest, DownloadUrlOverFtpSendsTheAccountOnlyWhenPlainFtpIsAllowed) {
    testsupport::VsftpdPeer ftp;
    if (!ftp.SkipReason().empty()) GTEST_SKIP() << "vsftpd test peer unavailable: " << ftp.SkipReason();
    ftp.PutFile("notice.txt", "0123456789");
    std::string url = "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/notice.txt";

    FTPToolSettings s;
    s.userName = ftp.User();
    s.password = ftp.Password();
    FTPTool::Configure(s);
    {
        engine::ScopedLogCapture cap;
        FTPTool::Download(url);
        // The server offers no TLS, so the transfer is refused before the account is sent.
        EXPECT_EQ(1u, cap->Count(LogLevel::Exception));
        EXPECT_EQ(std::string::npos, ftp.ServerLog().find("OK LOGIN")) << ftp.ServerLog();
    }
    s.allowPlainFtp = true;
    FTPTool::Configure(s);
    {
        engine::ScopedLogCapture cap;
        FTPTool::Download(url);
        EXPECT_TRUE(cap->Contains(LogLevel::Normal, "10 bytes")) << ftp.ServerLog();
        EXPECT_FALSE(AnyLineContains(*cap, "0123456789"));  // bodies stay out of the log
        EXPECT_NE(std::string::npos, ftp.ServerLog().find("OK DOWNLOAD"));
    }
    {
        engine::ScopedLogCapture cap;
        FTPTool::Download("ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/absent.txt");
        EXPECT_EQ(1u, cap->Count(LogLevel::Exception));
    }
}

TEST_F(SftpPeerTest, ScriptsSeeTheToolsMembers) {
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(R"(
        local T = YarvGame.Network.FTPTool
        tool = T.New()
        T.SetUsrPwd(")" +
                 peer.User() + R"(", ")" + peer.Password() + R"(")
        user = T.Credentials.UserName
        T.UploadStrSync("127.0.0.1", "lua/dir/note.txt", )" +
                 std::to_string(peer.Port()) + R"(, "from lua", true)
        T.Upload("127.0.0.1", "bytes.bin", )" +
                 std::to_string(peer.Port()) + R"(, "\0\1\2", false)
    )");
    EXPECT_EQ(peer.User(), lua.GetPath("user").AsString());
    EXPECT_EQ("from lua", ReadFile(fs::path(peer.Home()) / "lua/dir/note.txt"));
    EXPECT_EQ(std::string("\0\1\2", 3), ReadFile(fs::path(peer.Home()) / "bytes.bin"));
    EXPECT_THROW(lua.DoString("YarvGame.Network.FTPTool.Download('gopher://x')"), engine::LuaException);
}

TEST_F(FTPToolTest, DownloadUrlOverPlainHttpSendsNoAccount) {
    // A one-shot HTTP peer that keeps the request it got.
    testsupport::LoopbackListener listener(true, 1);
    ASSERT_TRUE(listener.ok());
    std::string request;
    std::thread peer([&] {
        timeval timeout{5, 0};
        int conn = listener.Accept(std::chrono::seconds(5));
        if (conn < 0) return;
        setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(conn, buf, sizeof(buf), 0);
            if (n <= 0) break;
            request.append(buf, n);
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        send(conn, reply, sizeof(reply) - 1, 0);
        close(conn);
    });

    FTPToolSettings s;
    s.userName = "httpuser";
    s.password = "http-secret";
    FTPTool::Configure(s);
    engine::ScopedLogCapture cap;
    FTPTool::Download("http://inurl:inurl-secret@127.0.0.1:" + std::to_string(listener.port()) + "/a.txt");
    peer.join();
    EXPECT_NE(std::string::npos, request.find("GET /a.txt")) << request;
    EXPECT_EQ(std::string::npos, request.find("Authorization")) << request;
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "2 bytes"));
    EXPECT_FALSE(AnyLineContains(*cap, "inurl-secret"));
}
