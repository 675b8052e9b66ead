#pragma once
// The application object: a failure that no window caught is shown the way
// the platform shows an uncaught exception, and the program goes on.
#include <QApplication>

namespace pwmt {

class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception's message in the default error box.
void ShowException(const std::exception& e);

}  // namespace pwmt
