#pragma once
#include "platform/program_folder.h"

#include <QDialog>

class QPlainTextEdit;

namespace darvell {

// Lines that do not start with "버전" are indented by three blanks.
QString indent_release_notes(const QString& text);
// The marker file that says a version's notes were shown.
QString release_notes_marker(const ProgramFolder& folder, const QString& version);
bool release_notes_seen(const ProgramFolder& folder, const QString& version);
void mark_release_notes_seen(const ProgramFolder& folder, const QString& version);

// Release notes of the new version, shown once after an update.
class TupdateFrm : public QDialog {
    Q_OBJECT
public:
    TupdateFrm(ProgramFolder folder, QWidget* parent = nullptr);
    void set_notes(const QString& notes, const QString& version);
    QString shown_text() const;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void confirm();

    ProgramFolder folder_;
    QString version_;
    QPlainTextEdit* memo_ = nullptr;
    QPoint drag_offset_;
};

} // namespace darvell
