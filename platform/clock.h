#pragma once
#include <QDateTime>
#include <QMutex>

namespace darvell {

// The one source of the current date and time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that tests set and move by hand.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(9, 0)))
        : now_(std::move(start)) {}
    QDateTime now() const override {
        QMutexLocker lock(&mutex_);
        return now_;
    }
    void set(const QDateTime& t) {
        QMutexLocker lock(&mutex_);
        now_ = t;
    }
    void advance_secs(qint64 secs) {
        QMutexLocker lock(&mutex_);
        now_ = now_.addSecs(secs);
    }

private:
    mutable QMutex mutex_;
    QDateTime now_;
};

} // namespace darvell
