// The baseline of the start-up benchmark: a bare Qt Widgets program that
// shows one dialog and ends as soon as it is on screen, found the same way
// the program's probe finds its region login.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("bare");
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&dialog] {
        if (dialog.isVisible()) std::_Exit(0);
    });
    poll.start();
    dialog.show();
    return app.exec();
}
