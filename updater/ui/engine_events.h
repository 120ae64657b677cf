#pragma once
#include "updater/engine/update_outbound.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <mutex>

namespace darvell {

class CPUpdate;

// One engine event as the window thread receives it.
struct EngineEvent {
    enum Kind { StartUpdate, EndUpdate, CheckItem, FileBegin, FileEnd, FileProgress };
    Kind kind = StartUpdate;
    int worker = 0;
    QString path;
    std::int64_t block = 0;
    std::int64_t bytes = 0;
    std::int64_t size = 0; // total bytes for StartUpdate
    int count = 0;         // items for StartUpdate
    int remaining = 0;     // items not begun yet, taken when a file begins
    bool success = false;
};

// Receives the engine's events on its threads and hands each one, in order, to a
// receiver on the window thread. Events for a receiver that is gone are dropped.
class EngineEvents final : public IUpdateOutbound {
public:
    using Receiver = std::function<void(const EngineEvent&)>;

    // `remaining` reads the engine's count of items not begun yet.
    explicit EngineEvents(std::function<int()> remaining) : remaining_(std::move(remaining)) {}

    // `context` lives on the window thread; events are delivered while it exists.
    void attach(QObject* context, Receiver receiver);
    void detach();

    void OnStartUpdate(std::int64_t total_bytes, int count) override;
    void OnEndUpdate(bool success) override;
    void OnCheckItem(const std::string& path) override;
    void OnFileBegin(int worker, const std::string& path, std::int64_t size) override;
    void OnFileEnd(int worker, const std::string& path, std::int64_t bytes,
                   std::int64_t size) override;
    void OnFileProgress(int worker, const std::string& path, int block, std::int64_t bytes,
                        std::int64_t size) override;

private:
    void post(EngineEvent event);

    std::function<int()> remaining_;
    std::mutex mutex_;
    QPointer<QObject> context_;
    Receiver receiver_;
};

} // namespace darvell
