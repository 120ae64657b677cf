// alrim: shows the reminder text given on the command line.
#include "tools/alrim/alrim_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    darvell::AlrimWindow window(darvell::AlrimWindow::text_of(QApplication::arguments()));
    window.show();
    return app.exec();
}
