#pragma once
#include <QLineEdit>
#include <QObject>

namespace darvell {

// A login field that shows its hint as real text while empty: entering it clears the
// hint, leaving it empty puts the hint back. A password field shows the hint unmasked
// and masks as soon as the user enters it or types.
class PlaceholderField : public QObject {
    Q_OBJECT
public:
    PlaceholderField(QLineEdit* edit, QString placeholder, bool password,
                     QObject* parent = nullptr);

    // The text the user typed; empty while the hint shows.
    QString value() const;
    bool shows_placeholder() const { return edit_->text() == placeholder_; }
    const QString& placeholder() const { return placeholder_; }
    void set_value(const QString& text);

    void enter();
    void leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_placeholder();

    QLineEdit* edit_;
    QString placeholder_;
    bool password_;
};

} // namespace darvell
