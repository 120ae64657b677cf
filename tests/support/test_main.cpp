#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets a QApplication so that widgets, timers and sockets work.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests run as root in CI, where the web engine's sandbox cannot start; stored
    // secrets use the key file, never the user's keyring.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("DARVELL_NO_SECRET_SERVICE", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
