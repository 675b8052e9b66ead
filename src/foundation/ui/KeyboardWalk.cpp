#include "foundation/ui/KeyboardWalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

namespace pwmt {

namespace {
class KeyboardWalk final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Only the button the key was sent to: a key a child passed on to
        // its parents is not the parent's.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return false;
        if (!button->isEnabled() || !button->isVisible()) return false;
        // A held key presses once: a save must not go out twice.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};
}  // namespace

void InstallKeyboardWalk() {
    static QPointer<KeyboardWalk> installed;
    if (installed || !qApp) return;
    installed = new KeyboardWalk(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace pwmt
