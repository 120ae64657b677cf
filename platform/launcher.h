/*
 * Declares the interface for starting programs and opening URLs or files. SystemLauncher passes
 * requests to the desktop, while RecordingLauncher only records them. Each call returns whether
 * the start or open succeeded.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace darvell {

// Starting programs and opening files or web addresses in their default program.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool start_program(const QString& program, const QStringList& arguments,
                               const QString& working_folder = {}) = 0;
    virtual bool open_url(const QUrl& url) = 0;
    virtual bool open_file(const QString& path) = 0;
};

class SystemLauncher final : public Launcher {
public:
    bool start_program(const QString& program, const QStringList& arguments,
                       const QString& working_folder = {}) override;
    bool open_url(const QUrl& url) override;
    bool open_file(const QString& path) override;
};

// Records what would have been started; answers with `result`.
class RecordingLauncher final : public Launcher {
public:
    // For Url the target is url.toString(). For Url and File, arguments and working_folder stay
    // empty.
    struct Launch {
        enum Kind { Program, Url, File } kind;
        QString target;
        QStringList arguments;
        QString working_folder;
    };
    bool start_program(const QString& program, const QStringList& arguments,
                       const QString& working_folder = {}) override {
        launches.push_back({Launch::Program, program, arguments, working_folder});
        return result;
    }
    bool open_url(const QUrl& url) override {
        launches.push_back({Launch::Url, url.toString(), {}, {}});
        return result;
    }
    bool open_file(const QString& path) override {
        launches.push_back({Launch::File, path, {}, {}});
        return result;
    }
    // Holds the launches in call order.
    QVector<Launch> launches;
    // Returned from every call; set it to false to exercise failure paths.
    bool result = true;
};

} // namespace darvell
