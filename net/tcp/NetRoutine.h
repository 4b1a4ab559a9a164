#pragma once
// A resumable routine stepped once per frame by its host: Step() runs until the routine's next wait and
// returns false once it has ended.

namespace YarvGame::Network {

class NetRoutine {
public:
    virtual ~NetRoutine() = default;
    bool Step() {
        if (done_) return false;
        if (!Advance()) done_ = true;
        return !done_;
    }
    bool done() const { return done_; }

protected:
    // One step; false when the routine has ended.
    virtual bool Advance() = 0;

private:
    bool done_ = false;
};

}  // namespace YarvGame::Network
