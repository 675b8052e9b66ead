#pragma once
// A window whose FirstShow() runs once, when it is shown for the first time
// (after the base class has handled the show). Later shows run nothing.
#include <QShowEvent>

namespace pwmt {

template <class Base>
class WithFirstShow : public Base {
public:
    using Base::Base;

protected:
    virtual void FirstShow() {}
    // The window counts as shown already: FirstShow() will not run.
    void SkipFirstShow() { shown_ = true; }

    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        if (shown_) return;
        shown_ = true;
        FirstShow();
    }

private:
    bool shown_ = false;
};

}  // namespace pwmt
