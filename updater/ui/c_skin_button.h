#pragma once
#include <QImage>
#include <QPushButton>
#include <array>

namespace darvell {

// A push button drawn from the skin: normal, over (while the mouse is on it), down (while
// pressed) and disabled images. A state without an image keeps the image shown before.
// Without any image it looks like an ordinary button.
class CSkinButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Face { Normal, Over, Down, Disabled };

    CSkinButton(int command, const QString& text, QWidget* parent);

    // The disabled image only counts with a positive width and a non-zero height.
    void set_images(const QImage& normal, const QImage& over, const QImage& down,
                    const QImage& disabled);
    Face face() const { return face_; }
    int command() const { return command_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show_face(Face face);
    const QImage& image(Face face) const { return images_[static_cast<int>(face)]; }

    int command_;
    std::array<QImage, 4> images_;
    Face face_ = Face::Normal;
};

} // namespace darvell
