#pragma once
// The client's console during a start-up boot: a line for each start-up step and each login sub-step as it
// starts, a download bar read from the bundle updater while bundles download (whatever the update panel
// shows, which stays quiet in a silent download), and the role the game is entered with. Lines go to
// stdout; the log keeps its own stream.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace app {

// "[########............] 6.4/16.0 MB  40 %  12.1 MB/s": bytes so far and in all, and the speed in bytes
// per second. A total of 0 shows an empty bar at 0 %.
std::string DownloadBarText(int64_t now, int64_t total, double bytesPerSecond);

// What the bar writes for each reading. On a terminal it is redrawn in place ("\r" and no newline) whenever
// its text changes; elsewhere (a pipe, a file) a whole line is written for each tenth of the total from the
// first reading's (a resumed download starts at the bytes it held) to 100 %, also the tenths one reading
// went past.
class DownloadBar {
public:
    // `prefix` starts every bar line ("start-up: step 5 download ").
    DownloadBar(bool terminal, std::string prefix) : terminal_(terminal), prefix_(std::move(prefix)) {}
    // The text to write for this reading, or "" when nothing is to be written.
    std::string Update(int64_t now, int64_t total, double bytesPerSecond);
    // The download is over: its last state, ending its line ("" when that was written already).
    std::string Finish(int64_t now, int64_t total, double bytesPerSecond);
    bool Open() const { return open_; }

private:
    bool terminal_;
    std::string prefix_;
    bool open_ = false;  // a redrawn bar is on the terminal's current line
    int lastTenth_ = -1;
    std::string lastText_;  // what a terminal shows, so an unchanged bar is not redrawn
};

// The download's speed over the last few seconds, from readings of the bytes so far; until the readings
// span that long, the speed of what has arrived since the first. The first reading is the base, so the
// bytes a resumed download already held do not count as speed; a reading below the last (a transfer
// started over) starts the window again.
class SpeedWindow {
public:
    explicit SpeedWindow(double seconds = 3.0) : seconds_(seconds) {}
    // Adds the reading at `time` (seconds, never going back) and returns the speed in bytes per second.
    double Add(double time, int64_t bytes);

private:
    double seconds_;
    std::deque<std::pair<double, int64_t>> readings_;
};

// The console's line for a box the client shows: its title and text on one line.
std::string MessageBoxLine(int step, const std::string& title, const std::string& text);
// The console's line for a login or game server that cannot be reached (`dropped` false) or was lost.
std::string ConnectionLine(const std::string& host, int port, bool dropped, const std::string& why);

// Prints the start-up lines from now on (call before the controller's first frame).
void InstallConsoleReporter();

}  // namespace app
