/*
 * Drives a CSkinButton with hand-sent enter and leave events and QTest mouse presses, and checks
 * which of its four faces it reports after each step. The first test walks the full cycle from
 * normal through over, down, back to over, normal, disabled and back to normal. The second gives
 * the button only normal and down images and expects a change to a face with no image to keep the
 * face already shown. It then checks that this kept face is the one actually painted.
 */
#include "updater/ui/c_skin_button.h"

#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace darvell;

namespace {

// A 20 by 10 single-colour image, the same size as the button's geometry, so any pixel of a grab
// tells which face image was painted.
QImage solid(QColor c) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

void enter(QWidget* w) {
    // Sent straight to the widget, with the local, scene and global positions all at (5, 5), the
    // middle of the 20 by 10 button.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &event);
}

void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

TEST(SkinButton, FacesFollowMouseAndEnabling) {
    QWidget window;
    CSkinButton button(1001, "start", &window);
    button.setGeometry(0, 0, 20, 10);
    button.set_images(solid(Qt::white), solid(Qt::blue), solid(Qt::darkBlue), solid(Qt::gray));
    window.show();
    using Face = CSkinButton::Face;
    EXPECT_EQ(button.face(), Face::Normal);
    enter(&button);
    EXPECT_EQ(button.face(), Face::Over);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.face(), Face::Down);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(button.face(), Face::Over) << "back to over after the release";
    leave(&button);
    EXPECT_EQ(button.face(), Face::Normal);
    button.setEnabled(false);
    EXPECT_EQ(button.face(), Face::Disabled);
    // A press while disabled must not move the face away from Disabled.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.face(), Face::Disabled);
    button.setEnabled(true);
    EXPECT_EQ(button.face(), Face::Normal);
}

TEST(SkinButton, MissingImagesKeepThePreviousFace) {
    QWidget window;
    CSkinButton button(2, "cancel", &window);
    button.setGeometry(0, 0, 20, 10);
    button.set_images(solid(Qt::white), QImage(), solid(Qt::darkBlue), QImage());
    window.show();
    using Face = CSkinButton::Face;
    enter(&button);
    EXPECT_EQ(button.face(), Face::Normal) << "no over image";
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(button.face(), Face::Normal) << "without an over image the release shows normal";
    QTest::mousePress(&button, Qt::LeftButton);
    button.setEnabled(false);
    EXPECT_EQ(button.face(), Face::Down) << "no disabled image: the previous one stays";
    // The face is what gets painted.
    const QImage shown = button.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 5), QColor(Qt::darkBlue));
}
