#pragma once
// Makes a callback reachable from job-system workers: the callback lives in a cell at a fixed
// address (Ptr()) until the handle is disposed on the main thread, after those jobs have completed.
//
// Copies share the cell. Reading the callback through a handle whose cell was disposed raises
// InvalidOperationException instead of reading freed memory.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/common/Exceptions.h"

namespace YarvGame {

template <typename T>
class VJobAction {
public:
    VJobAction() = default;
    explicit VJobAction(T callback) { Allocate(std::move(callback)); }

    T Callback() const {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        if (m_Handle == 0 || !t.cells.count(m_Handle)) {
            throw engine::InvalidOperationException("VJobAction: the callback was read after Dispose");
        }
        return *m_Ptr;
    }
    void SetCallback(T callback) {
        Dispose();
        Allocate(std::move(callback));
    }
    void Dispose() {
        if (m_Handle == 0) return;
        auto& t = table();
        std::unique_ptr<T> cell;
        {
            std::lock_guard lock(t.mutex);
            auto it = t.cells.find(m_Handle);
            if (it != t.cells.end()) {
                cell = std::move(it->second);
                t.cells.erase(it);
            }
        }
        m_Ptr = nullptr;
        m_Handle = 0;
    }

    operator T() const { return Callback(); }

    // The cell's address for job code; valid until the cell is disposed.
    T* Ptr() const { return m_Ptr; }
    uint64_t Handle() const { return m_Handle; }

private:
    struct Table {
        std::mutex mutex;
        uint64_t next = 1;
        std::unordered_map<uint64_t, std::unique_ptr<T>> cells;
    };
    static Table& table() {
        static Table t;
        return t;
    }
    void Allocate(T callback) {
        auto cell = std::make_unique<T>(std::move(callback));
        auto& t = table();
        std::lock_guard lock(t.mutex);
        m_Ptr = cell.get();
        m_Handle = t.next++;
        t.cells.emplace(m_Handle, std::move(cell));
    }

    T* m_Ptr = nullptr;
    uint64_t m_Handle = 0;
};

}  // namespace YarvGame
