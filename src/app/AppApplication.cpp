/*
 * A standard exception thrown while an event is dispatched is caught here and shown in an error
 * box, so the event loop keeps running.
 */
#include "app/AppApplication.h"

#include "foundation/Prompter.h"
#include "foundation/UnitLog.h"

namespace pwmt {

void ShowException(const std::exception& e) {
    CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                              ClerkMessageLogged(e, "TApplication", "HandleException"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    // Reached only after a caught exception, so that event is reported as not handled.
    return false;
}

}  // namespace pwmt
