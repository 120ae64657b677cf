#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("fetchor"));
    window.resize(420, 160);
    window.show();
    return app.exec();
}
