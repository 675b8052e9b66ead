#pragma once
// The fixture of the batch-import window tests: the window opened afresh as
// its list opens it, the sheets written into the program folder, the path
// typed and 查询 pressed, and the grid the window fills.
#include <QLineEdit>
#include <cstdio>
#include <string>

#include "foundation/ui/AdvStringGrid.h"
#include "support/qt/LoggedInWindowTest.h"

namespace pwmt::test {

template <class Window, class Base = LoggedInWindowTest>
class BatchImportFixture : public Base {
protected:
    void TearDown() override {
        delete window;
        Base::TearDown();
    }
    // The window as the list opens it, after the login state is set up.
    Window& Open() {
        delete window;
        window = new Window();
        window->show();
        return *window;
    }
    // A path for the next sheet a test writes.
    std::string NextSheetPath() {
        return this->home.File("sheet-" + std::to_string(++sheets) + ".xlsx").string();
    }
    void Query(const std::string& path) {
        Child<QLineEdit>(window, "EdtOpenFilePath")->setText(QString::fromStdString(path));
        window->btnQueryClick();
    }
    AdvStringGrid& Grid() const { return *Child<AdvStringGrid>(window, "Adv_AddEmployee"); }
    std::string Cell(int column, int row) const { return Grid().Cells(column, row); }

    Window* window = nullptr;
    int sheets = 0;
};

// An 18-digit ID born 1990-03-07 with the sequence number n.
inline std::string IdNo(int n) {
    char s[24];
    std::snprintf(s, sizeof s, "11010119900307%03d1", n % 1000);
    return s;
}

}  // namespace pwmt::test
