#pragma once
// A small query window built the way business windows are built on the base
// window and the paged list, and helpers that click grid cells as a user does.
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "foundation/TextUtil.h"
#include "shell/MainUnitPWMT.h"
#include "shell/UnitPagedList.h"
#include "shell/Unit_BasicMDIChild.h"
#include "support/qt/ModalHelpers.h"

namespace pwmt::test {

// What a business window adds: its field, its grid titles, its action and
// variant, its request fields in its own order, and its 查询.
class TForm_TestStaffList : public TForm_BasicMDIChild {
public:
    static PagedListVariant DefaultVariant() {
        PagedListVariant v;
        v.Action = "QUERY_TEST_STAFF";
        v.PageField = kPageFieldPlain;
        v.EmptyPageText = kEmptyPageText;
        v.DisableButtonsAtStart = true;
        v.DataTable = "AC1A_LIST";
        v.NothingFoundText = "没有找到人员！";
        return v;
    }

    explicit TForm_TestStaffList(QWidget* parent = nullptr,
                                 PagedListVariant variant = DefaultVariant())
        : TForm_BasicMDIChild(parent) {
        setWindowTitle(QStringLiteral("测试人员列表"));
        EdtIdd = new QLineEdit(Panel_Top());
        EdtIdd->setObjectName("EdtIdd");
        TopLayout()->insertWidget(0, EdtIdd);

        AdvStringGrid* grid = AdvStringGrid_Main();
        grid->SetColCount(4);
        grid->SetCells(2, 0, "公民身份号码");
        grid->SetCells(3, 0, "姓名");

        TPagedList::Controls controls;
        BottomLayout()->insertWidget(0, TPagedList::CreatePageBar(Panel_Bottom(), controls));
        Paged = new TPagedList(this, "TForm_TestStaffList", std::move(variant), controls, grid);
        Paged->Fields = [this](const std::string& page) {
            const std::string unit =
                Form_MainPWMT ? Trim(Form_MainPWMT->Login().UnitNo) : std::string();
            return std::vector<std::string>{
                "UNIT_NO",          unit, "IDD", Trim(EdtIdd->text().toStdString()),
                Paged->PageField(), page};
        };
        connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { Paged->NewQuery(); });
        ++Created;
    }

    QLineEdit* EdtIdd = nullptr;
    TPagedList* Paged = nullptr;
    static inline int Created = 0;
};

inline QPointer<TForm_TestStaffList> Form_TestStaffList;

// Waits until a window that closed itself is destroyed. Outside an event
// loop, deferred deletions must be asked for.
template <class T>
bool WaitFreed(const QPointer<T>& window) {
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    });
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos) {
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Where a cell is on screen (row 0 is the title row, shown as the header).
inline std::pair<QWidget*, QPoint> CellSpot(AdvStringGrid* grid, int col, int row) {
    if (row == 0) {
        QHeaderView* h = grid->horizontalHeader();
        return {h->viewport(),
                QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2)};
    }
    return {grid->viewport(),
            grid->visualRect(grid->model()->index(row - grid->FixedRows(), col)).center()};
}

inline void ClickCell(AdvStringGrid* grid, int col, int row) {
    auto [target, pos] = CellSpot(grid, col, row);
    SendMouse(target, QEvent::MouseButtonPress, pos);
    SendMouse(target, QEvent::MouseButtonRelease, pos);
}

inline void DoubleClickCell(AdvStringGrid* grid, int col, int row) {
    auto [target, pos] = CellSpot(grid, col, row);
    SendMouse(target, QEvent::MouseButtonPress, pos);
    SendMouse(target, QEvent::MouseButtonRelease, pos);
    SendMouse(target, QEvent::MouseButtonDblClick, pos);
    SendMouse(target, QEvent::MouseButtonRelease, pos);
}

}  // namespace pwmt::test
