#pragma once
#include <QStringList>
#include <QWidget>

class QLabel;

namespace darvell {

// A small reminder window near the bottom right of the screen with the text it was
// started with and a button that closes it.
class AlrimWindow final : public QWidget {
    Q_OBJECT
public:
    explicit AlrimWindow(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    // The text of a command line: the arguments after the program, joined by blanks.
    static QString text_of(const QStringList& arguments);

private:
    QLabel* text_ = nullptr;
};

} // namespace darvell
