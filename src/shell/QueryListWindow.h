#pragma once
// The frame of the paged query windows: filters left of 查询, the grid with
// its corner column and "序号", the page bar and the window's buttons left of
// 明细 and 退出. The page counter and the labels are the TPagedList's.
#include <QString>
#include <exception>
#include <string>
#include <vector>

#include "shell/UnitPagedList.h"
#include "shell/Unit_BasicMDIChild.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pwmt {

// A failure no handler of the window can give back to the application (one
// raised while the window prepares itself): shown as the application shows
// an uncaught failure.
void ShowUncaughtFailure(const std::exception& e);

class TQueryListWindow : public TForm_BasicMDIChild {
    Q_OBJECT
public:
    TPagedList* Paged() const { return paged_; }

protected:
    TQueryListWindow(QWidget* parent, const QString& caption);

    // Takes the window's generated form (owned by the window): the filter
    // panel goes left of 查询 (widgets added later follow it), the buttons
    // left of 明细 and 退出, a panel above or below the grid where given.
    void AdoptForm(QWidget* form, QWidget* filters, QWidget* buttons, QWidget* aboveGrid = nullptr,
                   QWidget* belowGrid = nullptr);
    // A label and its widget, left of 查询 in the order they are added.
    QLabel* AddFilterLabel(const QString& text);
    QLineEdit* AddFilterEdit(const char* name, const QString& label);
    QDateEdit* AddMonthPicker(const char* name, const char* format);
    QCheckBox* AddFilterBox(const char* name, const QString& text, bool checked);
    QPushButton* AddFilterButton(const char* name, const QString& caption);
    void AddFilterWidget(QWidget* w);
    // A button left of 明细 and 退出, in the order they are added.
    QPushButton* AddButton(const char* name, const QString& caption, const QString& hint = {});
    // Row 0: the corner, "序号" and the titles; one empty data row.
    void SetColumns(const std::vector<std::string>& titles);
    // The page bar at the bottom left and the list over the grid; the page
    // counter is the window class's own.
    TPagedList* MakePaged(const std::string& windowClass, PagedListVariant variant);
    // Moves the page bar to a row of its own under the grid, so the bottom
    // panel keeps its width for the buttons (small screens).
    void PageBarOnOwnRow();
    // The trimmed text of an edit.
    static std::string EditText(const QLineEdit* edit);

private:
    int filterAt_ = 0;
    TPagedList* paged_ = nullptr;
};

}  // namespace pwmt
