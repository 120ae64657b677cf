/*
 * Carries the update engine's callbacks from the engine's threads to the window thread. Each On
 * method packs its arguments into an EngineEvent, and post queues the event to the attached
 * context's thread, where the stored receiver runs. The mutex serialises attach, detach and post,
 * so a detach lands wholly before or after any single post. Events posted while nothing is
 * attached are discarded.
 */
#include "updater/ui/engine_events.h"

#include <QMetaObject>

namespace darvell {

void EngineEvents::attach(QObject* context, Receiver receiver) {
    std::lock_guard lock(mutex_);
    context_ = context;
    receiver_ = std::move(receiver);
}

void EngineEvents::detach() {
    std::lock_guard lock(mutex_);
    context_ = nullptr;
    receiver_ = nullptr;
}

// The receiver is copied into each queued call, so a later detach or attach does not change events
// that are already queued.
void EngineEvents::post(EngineEvent event) {
    std::lock_guard lock(mutex_);
    // The QPointer reads null once the context object is deleted, so nothing is queued for a
    // destroyed window.
    if (!context_ || !receiver_)
        return;
    // Queued to the context's thread; Qt drops the call when the context is deleted first.
    QMetaObject::invokeMethod(
        context_.data(), [receiver = receiver_, event = std::move(event)]() { receiver(event); },
        Qt::QueuedConnection);
}

void EngineEvents::OnStartUpdate(std::int64_t total_bytes, int count) {
    EngineEvent e;
    e.kind = EngineEvent::StartUpdate;
    e.size = total_bytes;
    e.count = count;
    post(std::move(e));
}

void EngineEvents::OnEndUpdate(bool success) {
    EngineEvent e;
    e.kind = EngineEvent::EndUpdate;
    e.success = success;
    post(std::move(e));
}

void EngineEvents::OnCheckItem(const std::string& path) {
    EngineEvent e;
    e.kind = EngineEvent::CheckItem;
    e.path = QString::fromStdString(path);
    post(std::move(e));
}

void EngineEvents::OnFileBegin(int worker, const std::string& path, std::int64_t size) {
    EngineEvent e;
    e.kind = EngineEvent::FileBegin;
    e.worker = worker;
    e.path = QString::fromStdString(path);
    e.size = size;
    // Read on the engine's thread at the moment the file begins, so the count reflects that
    // moment; 0 when no reader was given.
    e.remaining = remaining_ ? remaining_() : 0;
    post(std::move(e));
}

void EngineEvents::OnFileEnd(int worker, const std::string& path, std::int64_t bytes,
                             std::int64_t size) {
    EngineEvent e;
    e.kind = EngineEvent::FileEnd;
    e.worker = worker;
    e.path = QString::fromStdString(path);
    e.bytes = bytes;
    e.size = size;
    post(std::move(e));
}

void EngineEvents::OnFileProgress(int worker, const std::string& path, int block,
                                  std::int64_t bytes, std::int64_t size) {
    EngineEvent e;
    e.kind = EngineEvent::FileProgress;
    e.worker = worker;
    e.path = QString::fromStdString(path);
    e.block = block;
    e.bytes = bytes;
    e.size = size;
    post(std::move(e));
}

} // namespace darvell
