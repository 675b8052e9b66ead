// The baseline of the start-up benchmark: a bare Qt Widgets program that
// shows one dialog with a line of Chinese (the region login's script needs
// the CJK font, which is work a bare Latin dialog would not do) and ends as
// soon as it is on screen, found the same way the program's probe finds its
// region login.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("地区登录"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("所在地区")));
    layout->addWidget(new QComboBox);
    layout->addWidget(new QPushButton(QStringLiteral("登录")));
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&dialog] {
        if (dialog.isVisible()) std::_Exit(0);
    });
    poll.start();
    dialog.show();
    return app.exec();
}
