/*
 * Runs a Python HTTP server as a child process and exchanges state with it through files in one
 * temporary folder. The constructor polls a file for the port, Requests parses a log of requests,
 * OpenGate creates a marker file and WaitForAnswer looks for a name in a list. No notification
 * comes from the peer, so the waits reread their file until a deadline.
 */
#include "tests/support/nginx/FaultHttpPeer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/nginx/ChildProcess.h"

namespace testsupport {
namespace fs = std::filesystem;

namespace {
// A file that cannot be opened reads as empty, which the polling code takes as nothing written
// yet.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

FaultHttpPeer::FaultHttpPeer(int maxSeconds) {
    std::string pattern = (fs::temp_directory_path() / "yarv-httppeer-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("FaultHttpPeer: mkdtemp failed");
    dir_ = pattern;
    auto portFile = dir_ / "port";
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"python3", YARV_FAULT_PEER_SCRIPT, portFile.string(), (dir_ / "requests.log").string(),
                                 std::to_string(maxSeconds)},
        (dir_ / "stdout.log").string(), (dir_ / "stderr.log").string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline && process_->Running()) {
        std::string text = readAll(portFile);
        if (!text.empty()) {
            port_ = std::atoi(text.c_str());
            // A port counts only once it accepts a connection; otherwise the file is read again in
            // the next round.
            if (port_ > 0 && WaitForLoopbackPort(port_, std::chrono::milliseconds(2000))) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string err = readAll(dir_ / "stderr.log");
    process_.reset();
    throw std::runtime_error("FaultHttpPeer: peer did not start: " + err);
}

FaultHttpPeer::~FaultHttpPeer() {
    // The process has to end before its folder is removed, as it may still write there.
    process_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string FaultHttpPeer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::vector<FaultHttpPeer::Request> FaultHttpPeer::Requests() const {
    std::vector<Request> out;
    std::istringstream in(readAll(dir_ / "requests.log"));
    std::string line;
    while (std::getline(in, line)) {
        Request r;
        // For GET, /a.bin and bytes=0-9 joined by tabs, a is 3 and b is 10, so the path is the 6
        // characters from index 4. Lines with fewer than two tabs are skipped.
        size_t a = line.find('\t');
        size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        r.method = line.substr(0, a);
        r.path = line.substr(a + 1, b - a - 1);
        r.range = line.substr(b + 1);
        out.push_back(r);
    }
    return out;
}

// Returns whatever has been logged when time runs out, so callers have to check the size.
std::vector<FaultHttpPeer::Request> FaultHttpPeer::WaitForRequests(size_t count, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        auto r = Requests();
        if (r.size() >= count || std::chrono::steady_clock::now() >= deadline) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FaultHttpPeer::OpenGate(const std::string& name) const { std::ofstream(dir_ / ("open-" + name)).flush(); }

bool FaultHttpPeer::WaitForAnswer(const std::string& name, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // getline sets eof on a last line without a newline. Such a line may be half written, so
        // "a1" is not accepted while "a12" could still be arriving.
        std::istringstream in(readAll(dir_ / "answered"));
        std::string line;
        while (std::getline(in, line))
            if (line == name && !in.eof()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Byte i is pattern[i % 16]: a size of 20 builds 32 bytes and cuts them to 0123456789abcdef0123.
std::string FaultHttpPeer::Body(size_t size) {
    static const std::string pattern = "0123456789abcdef";
    std::string out;
    out.reserve(size);
    while (out.size() < size) out += pattern;
    out.resize(size);
    return out;
}

}  // namespace testsupport
