/*
 * Declares the one interface that message boxes and file or folder pickers go through, with two
 * implementations: QtDialogs shows Qt's modal dialogs over an optional parent, and ScriptedDialogs
 * records each call and answers from queues filled beforehand. Code written against Dialogs runs
 * unchanged with either, so tests can script the user's answers.
 */
#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <deque>

namespace darvell {

// Every message box, question, file and folder dialog goes through this seam.
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;
    virtual Answer message(const QString& text, const QString& caption, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;
    // Empty text when the user cancels.
    virtual QString open_file(const QString& caption, const QString& folder,
                              const QString& filter) = 0;
    virtual QString save_file(const QString& caption, const QString& folder,
                              const QString& filter) = 0;
    virtual QString choose_folder(const QString& caption, const QString& folder) = 0;

    // True only for Ok; any other answer gives false. Under ScriptedDialogs with nothing queued
    // the answer is Ok, so it confirms.
    bool confirm(const QString& text, const QString& caption) {
        return message(text, caption, Icon::Question, Buttons::OkCancel) == Answer::Ok;
    }
};

// Qt's own dialogs, parented to the window given (may be null).
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, const QString& caption, Icon icon,
                   Buttons buttons = Buttons::Ok) override;
    QString open_file(const QString& caption, const QString& folder,
                      const QString& filter) override;
    QString save_file(const QString& caption, const QString& folder,
                      const QString& filter) override;
    QString choose_folder(const QString& caption, const QString& folder) override;

private:
    // A QPointer turns null once the widget is destroyed, so later dialogs open without a parent
    // instead of over a deleted window.
    QPointer<QWidget> parent_;
};

// Test double: records every call and answers from a script (Ok/first path by default).
class ScriptedDialogs final : public Dialogs {
public:
    // For file and folder calls text is empty, icon None and buttons Ok.
    struct Call {
        enum Kind { Message, OpenFile, SaveFile, ChooseFolder } kind;
        QString text;
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    // Answers and paths are used first in, first out, one per call of the matching kind.
    void answer_next(Answer a) { answers_.push_back(a); }
    void path_next(const QString& p) { paths_.push_back(p); }

    Answer message(const QString& text, const QString& caption, Icon icon,
                   Buttons buttons = Buttons::Ok) override;
    QString open_file(const QString& caption, const QString& folder,
                      const QString& filter) override;
    QString save_file(const QString& caption, const QString& folder,
                      const QString& filter) override;
    QString choose_folder(const QString& caption, const QString& folder) override;

    const QVector<Call>& calls() const { return calls_; }
    QStringList message_texts() const;
    // Clears only the record of calls; queued answers and paths stay.
    void clear() { calls_.clear(); }

private:
    QString next_path();

    QVector<Call> calls_;
    std::deque<Answer> answers_;
    std::deque<QString> paths_;
};

} // namespace darvell
