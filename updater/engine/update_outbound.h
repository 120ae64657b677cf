#pragma once
#include <cstdint>
#include <string>

namespace darvell {

// Events of the update engine. They are called on the engine's update thread
// (OnStartUpdate, OnEndUpdate, OnCheckItem) and on its two download workers
// (OnFileBegin, OnFileEnd, OnFileProgress); an implementation hands them to
// its own thread. Paths are the items' paths as the data file holds them.
class IUpdateOutbound {
public:
    virtual ~IUpdateOutbound() = default;
    // Downloads are about to start: sum of archive sizes and number of items.
    virtual void OnStartUpdate(std::int64_t total_bytes, int count) = 0;
    // The update thread ends; the engine is idle again.
    virtual void OnEndUpdate(bool success) = 0;
    // An item is being compared with its local file.
    virtual void OnCheckItem(const std::string& path) = 0;
    // Worker 0 or 1 starts a transfer of `size` bytes (the archive's size).
    virtual void OnFileBegin(int worker, const std::string& path, std::int64_t size) = 0;
    // A transfer ended with `bytes` received of `size` expected.
    virtual void OnFileEnd(int worker, const std::string& path, std::int64_t bytes,
                           std::int64_t size) = 0;
    // A block of `block` bytes arrived; `bytes` of `size` so far.
    virtual void OnFileProgress(int worker, const std::string& path, int block, std::int64_t bytes,
                                std::int64_t size) = 0;
};

} // namespace darvell
