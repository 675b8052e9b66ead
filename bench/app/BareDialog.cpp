// The baseline of the start-up benchmark: a bare Qt Widgets program (linked with Qt Widgets
// only) that shows one dialog with a line of Chinese (the region login's script needs the
// CJK font, which is work a bare Latin dialog would not do) and stops at its first paint,
// found the same way the program's probe finds its painted region login.
#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

namespace {
class PaintWatch : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fired_) {
            fired_ = true;
            QTimer::singleShot(0, [] {
                if (std::getenv("PWMT_PROBE_STOP")) ::raise(SIGSTOP);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool fired_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("地区登录"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("所在地区")));
    layout->addWidget(new QComboBox);
    layout->addWidget(new QPushButton(QStringLiteral("登录")));
    PaintWatch watch;
    dialog.installEventFilter(&watch);
    dialog.show();
    return app.exec();
}
