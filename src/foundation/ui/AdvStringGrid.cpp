#include "AdvStringGrid.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>

#include "TextUtil.h"

namespace pwmt {

namespace {
// Fixed columns look like the title row and never show as selected.
class FixedColumnDelegate : public QStyledItemDelegate {
public:
    explicit FixedColumnDelegate(AdvStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() < grid_->FixedCols()) {
            option->backgroundBrush = option->palette.button();
            option->state &= ~QStyle::State_Selected;
        }
    }

private:
    AdvStringGrid* grid_;
};
}  // namespace

AdvStringGrid::AdvStringGrid(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new FixedColumnDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // A click on the title row is a cell click, not a column selection.
    disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { emit ClickCell(0, col); });
    connect(this, &QTableWidget::cellClicked, this,
            [this](int qtRow, int col) { emit ClickCell(qtRow + fixedRows_, col); });
    // New columns get an empty title instead of Qt's running numbers.
    connect(model(), &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int c = first; c <= last; ++c)
                    if (!horizontalHeaderItem(c))
                        setHorizontalHeaderItem(c, new QTableWidgetItem());
            });
    connect(
        model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
               const QList<int>& roles) {
            if (quietChanges_ > 0 || topLeft != bottomRight || !roles.contains(Qt::CheckStateRole))
                return;
            if (QTableWidgetItem* it = item(topLeft.row(), topLeft.column()))
                emit CheckBoxClick(topLeft.column(), topLeft.row() + fixedRows_,
                                   it->checkState() == Qt::Checked);
        });
}

bool AdvStringGrid::IsDataCell(int col, int row) const {
    return col >= 0 && col < columnCount() && row >= fixedRows_ && QtRow(row) < rowCount();
}

QTableWidgetItem* AdvStringGrid::ItemAt(int col, int row) const {
    if (col < 0 || col >= columnCount() || row < 0) return nullptr;
    if (row < fixedRows_) return horizontalHeaderItem(col);
    if (QtRow(row) >= rowCount()) return nullptr;
    return item(QtRow(row), col);
}

QTableWidgetItem* AdvStringGrid::EnsureItem(int col, int row) {
    if (QTableWidgetItem* existing = ItemAt(col, row)) return existing;
    if (col < 0 || col >= columnCount() || row < 0) return nullptr;
    auto* created = new QTableWidgetItem();
    if (row < fixedRows_)
        setHorizontalHeaderItem(col, created);
    else if (QtRow(row) < rowCount())
        setItem(QtRow(row), col, created);
    else {
        delete created;
        return nullptr;
    }
    return created;
}

QString AdvStringGrid::CellText(int col, int row) const {
    const QTableWidgetItem* it = ItemAt(col, row);
    return it ? it->text() : QString();
}

void AdvStringGrid::SetCellText(int col, int row, const QString& text) {
    QTableWidgetItem* it = ItemAt(col, row);
    if (!it && text.isEmpty()) return;  // an empty cell stays without an item
    if (!it) it = EnsureItem(col, row);
    if (it) it->setText(text);
}

std::string AdvStringGrid::Cells(int col, int row) const {
    return CellText(col, row).toStdString();
}

void AdvStringGrid::SetCells(int col, int row, const std::string& text) {
    SetCellText(col, row, QString::fromStdString(text));
}

void AdvStringGrid::PutNewCell(int col, int row, const QString& text) {
    setItem(QtRow(row), col, new QTableWidgetItem(text));
}

void AdvStringGrid::SetRowCount(int rows) { setRowCount(std::max(0, rows - fixedRows_)); }

void AdvStringGrid::SetColCount(int cols) {
    setColumnCount(std::max(0, cols) + NumHiddenColumns());
}

void AdvStringGrid::SetFixedRows(int rows) {
    rows = std::clamp(rows, 0, 1);
    if (rows == fixedRows_) return;
    if (rows == 0) {
        // The titles become the first ordinary row.
        insertRow(0);
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* title = horizontalHeaderItem(c);
            if (title && !title->text().isEmpty())
                setItem(0, c, new QTableWidgetItem(title->text()));
            setHorizontalHeaderItem(c, new QTableWidgetItem());
        }
        horizontalHeader()->hide();
    } else {
        for (int c = 0; c < columnCount(); ++c)
            setHorizontalHeaderItem(
                c, new QTableWidgetItem(rowCount() > 0 && item(0, c) ? item(0, c)->text()
                                                                     : QString()));
        if (rowCount() > 0) removeRow(0);
        horizontalHeader()->show();
    }
    fixedRows_ = rows;
}

void AdvStringGrid::SetFixedCols(int cols) {
    fixedCols_ = std::max(0, cols);
    viewport()->update();
}

void AdvStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
}

int AdvStringGrid::Row() const {
    const int qt = currentRow();
    return qt >= 0 ? qt + fixedRows_ : fixedRows_;
}

void AdvStringGrid::SetRow(int row) {
    const int qt = QtRow(row);
    if (qt < 0 || qt >= rowCount() || columnCount() == 0) return;
    int col = currentColumn();
    if (col < 0) col = std::min(fixedCols_, columnCount() - 1);
    // Moves the focus cell only: a row selection made before stays.
    selectionModel()->setCurrentIndex(model()->index(qt, col), QItemSelectionModel::NoUpdate);
}

void AdvStringGrid::HideColumn(int col) { HideColumns(col, col); }

void AdvStringGrid::HideColumns(int fromCol, int toCol) {
    for (int c = std::max(0, fromCol); c <= toCol && c < columnCount(); ++c) {
        hidden_.insert(c);
        setColumnHidden(c, true);
    }
}

void AdvStringGrid::UnHideColumn(int col) {
    hidden_.erase(col);
    if (col >= 0 && col < columnCount()) setColumnHidden(col, false);
}

void AdvStringGrid::UnHideColumnsAll() {
    for (int c : hidden_)
        if (c < columnCount()) setColumnHidden(c, false);
    hidden_.clear();
}

int AdvStringGrid::NumHiddenColumns() const {
    return static_cast<int>(
        std::count_if(hidden_.begin(), hidden_.end(), [this](int c) { return c < columnCount(); }));
}

void AdvStringGrid::AddCheckBox(int col, int row, bool state) {
    if (!IsDataCell(col, row)) return;
    ++quietChanges_;
    QTableWidgetItem* it = EnsureItem(col, row);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    --quietChanges_;
}

void AdvStringGrid::RemoveCheckBox(int col, int row) {
    if (!HasCheckBox(col, row)) return;
    ++quietChanges_;
    QTableWidgetItem* it = ItemAt(col, row);
    it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
    it->setData(Qt::CheckStateRole, QVariant());
    --quietChanges_;
}

bool AdvStringGrid::HasCheckBox(int col, int row) const {
    if (!IsDataCell(col, row)) return false;
    const QTableWidgetItem* it = ItemAt(col, row);
    return it && (it->flags() & Qt::ItemIsUserCheckable);
}

bool AdvStringGrid::GetCheckBoxState(int col, int row, bool& state) const {
    if (!HasCheckBox(col, row)) return false;
    state = ItemAt(col, row)->checkState() == Qt::Checked;
    return true;
}

void AdvStringGrid::SetCheckBoxState(int col, int row, bool state) {
    if (!HasCheckBox(col, row)) return;
    ++quietChanges_;
    ItemAt(col, row)->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    --quietChanges_;
}

void AdvStringGrid::SetRowColor(int row, const QColor& color) {
    if (!IsDataCell(0, row)) return;
    for (int c = fixedCols_; c < columnCount(); ++c) EnsureItem(c, row)->setBackground(color);
}

QColor AdvStringGrid::RowColor(int row) const {
    const QTableWidgetItem* it = ItemAt(fixedCols_, row);
    if (!IsDataCell(fixedCols_, row) || !it || it->background().style() == Qt::NoBrush) return {};
    return it->background().color();
}

void AdvStringGrid::SelectRows(int fromRow, int count) {
    const int first = std::max(0, QtRow(fromRow));
    const int last = std::min(rowCount() - 1, QtRow(fromRow) + count - 1);
    if (first > last || columnCount() == 0) {
        clearSelection();
        return;
    }
    QItemSelection rows(model()->index(first, 0), model()->index(last, columnCount() - 1));
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AdvStringGrid::ClearRowSelect() { clearSelection(); }

bool AdvStringGrid::IsRowSelected(int row) const {
    return IsDataCell(0, row) && selectionModel()->isRowSelected(QtRow(row), QModelIndex());
}

int AdvStringGrid::SelectedRowCount() const {
    int n = 0;
    for (int r = 0; r < rowCount(); ++r)
        if (selectionModel()->isRowSelected(r, QModelIndex())) ++n;
    return n;
}

double AdvStringGrid::ColumnSum(int col, int fromRow, int toRow) const {
    double sum = 0;
    for (int row = std::max(fromRow, fixedRows_); row <= toRow && QtRow(row) < rowCount(); ++row) {
        const std::string text = Trim(Cells(col, row));
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size()) sum += value;
    }
    return sum;
}

void AdvStringGrid::SortByColumn(int col, bool ascending) {
    if (col < 0 || col >= columnCount()) return;
    sortItems(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void AdvStringGrid::AutoSizeColumns() { resizeColumnsToContents(); }

void AdvStringGrid::AutoSizeRows() { resizeRowsToContents(); }

void AdvStringGrid::RemoveRows(int row, int count) {
    const int first = std::max(0, QtRow(row));
    const int last = std::min(rowCount(), QtRow(row) + count);
    if (first < last) model()->removeRows(first, last - first);
}

void AdvStringGrid::ClearRows(int row, int count) {
    for (int r = std::max(fixedRows_, row); r < row + count && QtRow(r) < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) delete takeItem(QtRow(r), c);
}

AdvStringGrid::BulkUpdate::BulkUpdate(AdvStringGrid* grid)
    : grid_(grid),
      // The grid's own switch, not updatesEnabled(): that one also reads false
      // while an ancestor (the MDI area during an activation) is paused, and
      // "restoring" that would keep the grid from painting for good.
      ownUpdatesOff_(grid->testAttribute(Qt::WA_ForceUpdatesDisabled)),
      sorting_(grid->isSortingEnabled()),
      blocked_(grid->model()->signalsBlocked()) {
    grid_->setUpdatesEnabled(false);
    grid_->setSortingEnabled(false);
    grid_->model()->blockSignals(true);
}

AdvStringGrid::BulkUpdate::~BulkUpdate() {
    QAbstractItemModel* m = grid_->model();
    m->blockSignals(blocked_);
    if (grid_->rowCount() > 0 && grid_->columnCount() > 0)
        emit m->dataChanged(m->index(0, 0),
                            m->index(grid_->rowCount() - 1, grid_->columnCount() - 1));
    grid_->setSortingEnabled(sorting_);
    if (!ownUpdatesOff_) grid_->setUpdatesEnabled(true);
}

}  // namespace pwmt
