#pragma once
// Hands out ids 1, 2, ... up to 2147483647 and then starts again at 1.

#include <cstdint>

namespace YarvGame::Toolkit {

class CounterId {
public:
    int32_t NextId() {
        if (_id >= 2147483646) {
            _id = 0;
            return 2147483647;
        }
        return ++_id;
    }
    void Reset() { _id = 0; }

private:
    friend struct CounterIdTestAccess;
    int32_t _id = 0;
};

}  // namespace YarvGame::Toolkit
