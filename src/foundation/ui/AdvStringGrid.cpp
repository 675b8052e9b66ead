#include "foundation/ui/AdvStringGrid.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QPointer>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/TextUtil.h"
#include "foundation/ui/TextWidthBound.h"

namespace pwmt {

// The grid's texts. A row's cells live in one block, [n][end of cell 0 ..
// end of cell n-1][UTF-8 bytes], cells from n on being empty; a row without
// text has no block. The row being written is held unpacked until another
// row is written or the rows change, so a fill left to right packs each row
// once.
class AdvStringGridModel final : public QAbstractTableModel {
public:
    struct Box {
        int col;
        bool checked;
    };

    explicit AdvStringGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : cols_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int row = index.row(), col = index.column();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: {
                const std::string_view t = Text(row, col);
                return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
            }
            case Qt::CheckStateRole:
                if (const Box* box = FindBox(row, col))
                    return static_cast<int>(box->checked ? Qt::Checked : Qt::Unchecked);
                return {};
            case Qt::BackgroundRole: {
                const Row& r = rows_[static_cast<size_t>(row)];
                if (r.coloured && col >= fixedCols_) return QBrush(QColor::fromRgba(r.colour));
                return {};
            }
            default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < cols_)
            return QString::fromStdString(titles_[static_cast<size_t>(section)]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (FindBox(index.row(), index.column())) f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // Only the view (a click on a box, an assistive tool) comes here: the
    // program's own changes go through SetChecked.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::CheckStateRole) return false;
        Box* box = FindBox(index.row(), index.column());
        if (!box) return false;
        box->checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        if (onUserCheck) onUserCheck(index.row(), index.column(), box->checked);
        return true;
    }

    void sort(int column, Qt::SortOrder order) override {
        if (column < 0 || column >= cols_ || rows_.size() < 2) return;
        Flush();
        // Compared as the view shows them; empty cells go last either way.
        std::vector<std::pair<QString, int>> keyed;
        std::vector<int> empty;
        for (int r = 0; r < rowCount(); ++r) {
            const std::string_view t = Text(r, column);
            if (t.empty())
                empty.push_back(r);
            else
                keyed.emplace_back(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())),
                                   r);
        }
        if (order == Qt::AscendingOrder)
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        else
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return b.first < a.first; });
        std::vector<int> newOrder;  // new position -> old row
        newOrder.reserve(rows_.size());
        for (const auto& k : keyed) newOrder.push_back(k.second);
        newOrder.insert(newOrder.end(), empty.begin(), empty.end());

        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> newPos(rows_.size());
        for (size_t i = 0; i < newOrder.size(); ++i)
            newPos[static_cast<size_t>(newOrder[i])] = static_cast<int>(i);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to.append(index(newPos[static_cast<size_t>(i.row())], i.column()));
        std::vector<Row> sorted;
        sorted.reserve(rows_.size());
        for (int old : newOrder) sorted.push_back(std::move(rows_[static_cast<size_t>(old)]));
        rows_.swap(sorted);
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // --- storage ---------------------------------------------------------

    std::string_view Text(int row, int col) const {
        if (row < 0 || col < 0 || row >= rowCount() || col >= cols_) return {};
        if (row == pendingRow_) {
            if (static_cast<size_t>(col) >= pendEnds_.size()) return {};
            const uint32_t begin = col == 0 ? 0 : pendEnds_[static_cast<size_t>(col) - 1];
            return std::string_view(pendBytes_)
                .substr(begin, pendEnds_[static_cast<size_t>(col)] - begin);
        }
        const Row& r = rows_[static_cast<size_t>(row)];
        const char* block = r.text.get();
        if (!block) {
            if (static_cast<uint32_t>(col) < r.heldCount) return r.held[col].View();
            return {};
        }
        const uint32_t n = Word(block, 0);
        if (static_cast<uint32_t>(col) >= n) return {};
        const uint32_t begin = col == 0 ? 0 : Word(block, static_cast<uint32_t>(col));
        const uint32_t end = Word(block, static_cast<uint32_t>(col) + 1);
        return {block + 4 * (n + 1) + begin, end - begin};
    }

    // Sets one cell; notify tells the view (off during bulk fills).
    void SetText(int row, int col, std::string_view text, bool notify) {
        if (row < 0 || col < 0 || row >= rowCount() || col >= cols_) return;
        if (row != pendingRow_) {
            if (text.empty() && Text(row, col).empty()) return;
            Flush();
            Unpack(row);
        }
        const size_t c = static_cast<size_t>(col);
        if (c >= pendEnds_.size()) {
            if (text.empty()) return;
            pendEnds_.resize(c, static_cast<uint32_t>(pendBytes_.size()));
            pendBytes_.append(text);
            pendEnds_.push_back(static_cast<uint32_t>(pendBytes_.size()));
        } else {
            const uint32_t begin = c == 0 ? 0 : pendEnds_[c - 1];
            const uint32_t oldLen = pendEnds_[c] - begin;
            pendBytes_.replace(begin, oldLen, text);
            const int64_t delta = static_cast<int64_t>(text.size()) - oldLen;
            for (size_t i = c; i < pendEnds_.size(); ++i)
                pendEnds_[i] = static_cast<uint32_t>(pendEnds_[i] + delta);
        }
        if (notify) {
            const QModelIndex i = index(row, col);
            emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
        }
    }

    // Packs the row being written.
    void Flush() {
        if (pendingRow_ < 0) return;
        Row& r = rows_[static_cast<size_t>(pendingRow_)];
        pendingRow_ = -1;
        while (!pendEnds_.empty() && pendEnds_.size() > 1 &&
               pendEnds_.back() == pendEnds_[pendEnds_.size() - 2])
            pendEnds_.pop_back();
        if (pendBytes_.empty()) {
            r.text.reset();
            return;
        }
        const uint32_t n = static_cast<uint32_t>(pendEnds_.size());
        const size_t size = 4 * (static_cast<size_t>(n) + 1) + pendBytes_.size();
        std::unique_ptr<char[]> block(new char[size]);
        std::memcpy(block.get(), &n, 4);
        std::memcpy(block.get() + 4, pendEnds_.data(), 4 * static_cast<size_t>(n));
        std::memcpy(block.get() + 4 * (n + 1), pendBytes_.data(), pendBytes_.size());
        r.text = std::move(block);
    }

    // Row count: clearing every row is a reset (assistive tools drop what
    // they hold in one step, not row by row); growing and shrinking are one
    // insertion or removal each.
    void SetRows(int n) {
        n = std::max(0, n);
        const int old = rowCount();
        if (n == old) return;
        Flush();
        if (n == 0) {
            beginResetModel();
            std::vector<Row>().swap(rows_);
            // No row points at a reply's texts or at the grid's own any more.
            kept_.clear();
            own_.reset();
            endResetModel();
        } else if (n > old) {
            beginInsertRows(QModelIndex(), old, n - 1);
            rows_.resize(static_cast<size_t>(n));
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), n, old - 1);
            rows_.resize(static_cast<size_t>(n));
            endRemoveRows();
        }
    }

    void InsertRows(int at, int count) {
        if (count <= 0 || at < 0 || at > rowCount()) return;
        Flush();
        beginInsertRows(QModelIndex(), at, at + count - 1);
        std::vector<Row> fresh(static_cast<size_t>(count));
        rows_.insert(rows_.begin() + at, std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
        endInsertRows();
    }

    void RemoveRows(int first, int count) {
        count = std::min(count, rowCount() - first);
        if (first < 0 || count <= 0) return;
        if (first == 0 && count == rowCount()) {
            SetRows(0);
            return;
        }
        Flush();
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
        endRemoveRows();
    }

    void SetCols(int n) {
        n = std::max(0, n);
        if (n == cols_) return;
        Flush();
        if (n > cols_) {
            beginInsertColumns(QModelIndex(), cols_, n - 1);
            cols_ = n;
            titles_.resize(static_cast<size_t>(n));
            endInsertColumns();
            return;
        }
        beginRemoveColumns(QModelIndex(), n, cols_ - 1);
        cols_ = n;
        titles_.resize(static_cast<size_t>(n));
        for (int r = 0; r < rowCount(); ++r) {
            Row& row = rows_[static_cast<size_t>(r)];
            std::erase_if(row.boxes, [n](const Box& b) { return b.col >= n; });
            if ((row.text && Word(row.text.get(), 0) > static_cast<uint32_t>(n)) ||
                row.heldCount > static_cast<uint32_t>(n)) {
                Unpack(r);
                pendEnds_.resize(static_cast<size_t>(n));
                pendBytes_.resize(n == 0 ? 0 : pendEnds_.back());
                Flush();
            }
        }
        endRemoveColumns();
    }

    void ClearRow(int row) {
        if (row < 0 || row >= rowCount()) return;
        if (row == pendingRow_) pendingRow_ = -1;
        rows_[static_cast<size_t>(row)] = Row();
    }

    const std::string& Title(int col) const { return titles_[static_cast<size_t>(col)]; }
    void SetTitle(int col, std::string text) {
        titles_[static_cast<size_t>(col)] = std::move(text);
        emit headerDataChanged(Qt::Horizontal, col, col);
    }

    const Box* FindBox(int row, int col) const {
        if (row < 0 || row >= rowCount()) return nullptr;
        for (const Box& b : rows_[static_cast<size_t>(row)].boxes)
            if (b.col == col) return &b;
        return nullptr;
    }
    Box* FindBox(int row, int col) {
        return const_cast<Box*>(std::as_const(*this).FindBox(row, col));
    }
    void SetBox(int row, int col, bool checked) {
        if (Box* b = FindBox(row, col))
            b->checked = checked;
        else
            rows_[static_cast<size_t>(row)].boxes.push_back({col, checked});
    }
    void RemoveBox(int row, int col) {
        std::erase_if(rows_[static_cast<size_t>(row)].boxes,
                      [col](const Box& b) { return b.col == col; });
    }

    void SetColour(int row, const QColor& colour) {
        Row& r = rows_[static_cast<size_t>(row)];
        r.coloured = colour.isValid();
        r.colour = colour.rgba();
    }
    QColor Colour(int row) const {
        const Row& r = rows_[static_cast<size_t>(row)];
        return r.coloured ? QColor::fromRgba(r.colour) : QColor();
    }

    void SetFixedCols(int cols) { fixedCols_ = cols; }

    void SetHeldRow(int row, const HeldText* cells, int count,
                    const std::shared_ptr<const void>& store) {
        if (row < 0 || row >= rowCount() || count <= 0) return;
        if (row == pendingRow_) pendingRow_ = -1;
        count = std::min(count, cols_);
        Row& r = rows_[static_cast<size_t>(row)];
        r.text.reset();
        r.held = std::make_unique_for_overwrite<HeldText[]>(static_cast<size_t>(count));
        std::copy(cells, cells + count, r.held.get());
        r.heldCount = static_cast<uint32_t>(count);
        if (store && (kept_.empty() || kept_.back() != store) &&
            std::find(kept_.begin(), kept_.end(), store) == kept_.end())
            kept_.push_back(store);
    }
    HeldText Hold(std::string_view text) {
        if (!own_) own_ = std::make_shared<detail::TableStore>();
        return own_->AddText(text);
    }

    // Tells the view that everything may have changed.
    void AllChanged() {
        if (rowCount() > 0 && cols_ > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, cols_ - 1));
    }

    std::function<void(int row, int col, bool checked)> onUserCheck;

private:
    struct Row {
        std::unique_ptr<char[]> text;
        // Without text of its own: the texts where a reply holds them.
        std::unique_ptr<HeldText[]> held;
        uint32_t heldCount = 0;
        std::vector<Box> boxes;
        QRgb colour = 0;
        bool coloured = false;
    };

    static uint32_t Word(const char* block, uint32_t i) {
        uint32_t w;
        std::memcpy(&w, block + 4 * static_cast<size_t>(i), 4);
        return w;
    }

    void Unpack(int row) {
        pendingRow_ = row;
        pendEnds_.clear();
        pendBytes_.clear();
        Row& r = rows_[static_cast<size_t>(row)];
        if (r.held) {
            // Written to: the row takes copies of its texts.
            for (uint32_t c = 0; c < r.heldCount; ++c) {
                pendBytes_.append(r.held[c].View());
                pendEnds_.push_back(static_cast<uint32_t>(pendBytes_.size()));
            }
            r.held.reset();
            r.heldCount = 0;
            return;
        }
        const char* block = r.text.get();
        if (!block) return;
        const uint32_t n = Word(block, 0);
        pendEnds_.resize(n);
        std::memcpy(pendEnds_.data(), block + 4, 4 * static_cast<size_t>(n));
        pendBytes_.assign(block + 4 * (n + 1), n == 0 ? 0 : pendEnds_.back());
    }

    std::vector<Row> rows_;
    std::vector<std::shared_ptr<const void>> kept_;  // replies' stores rows point into
    std::shared_ptr<detail::TableStore> own_;        // texts held rows point at that no reply holds
    std::vector<std::string> titles_;
    int cols_ = 0;
    int fixedCols_ = 0;
    int pendingRow_ = -1;
    std::vector<uint32_t> pendEnds_;
    std::string pendBytes_;
};

namespace {
// Fixed columns look like the title row and never show as selected.
class FixedColumnDelegate : public QStyledItemDelegate {
public:
    FixedColumnDelegate(AdvStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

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

// Every grid of the program shows one font: the characters' widths are
// measured once for all of them (on the GUI thread, as all sizing is).
// Owned by the application, so its fonts go before Qt's font data.
TextWidthBound& SharedBounds() {
    struct Holder : QObject {
        TextWidthBound bounds;
    };
    static QPointer<Holder> holder;
    if (!holder) {
        holder = new Holder;
        holder->setParent(QCoreApplication::instance());
    }
    return holder->bounds;
}
}  // namespace

AdvStringGrid::AdvStringGrid(QWidget* parent)
    : QTableView(parent), model_(new AdvStringGridModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new FixedColumnDelegate(this));
    // Tab and Ctrl+Tab walk the window, not the cells (the arrows do): a
    // list's buttons stay reachable. Ctrl+Tab is taken before the main
    // window's area could switch windows with it (each switch a new query).
    setTabKeyNavigation(false);
    const std::pair<QKeyCombination, bool> leave[] = {
        {Qt::CTRL | Qt::Key_Tab, true},
        {Qt::CTRL | Qt::Key_Backtab, false},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, false},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, false},
    };
    for (const auto& [keys, forward] : leave) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, forward = forward] { focusNextPrevChild(forward); });
    }
    // Columns fit the texts of every row, not only of those near the view.
    horizontalHeader()->setResizeContentsPrecision(-1);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // A click on the title row is a cell click, not a column selection.
    disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { emit ClickCell(0, col); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit ClickCell(i.row() + fixedRows_, i.column()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit DblClickCell(i.row() + fixedRows_, i.column()); });
    model_->onUserCheck = [this](int qtRow, int col, bool state) {
        emit CheckBoxClick(col, qtRow + fixedRows_, state);
    };
}

AdvStringGrid::~AdvStringGrid() = default;

int AdvStringGrid::RowCount() const { return model_->rowCount() + fixedRows_; }

int AdvStringGrid::AllColCount() const { return model_->columnCount(); }

bool AdvStringGrid::IsDataCell(int col, int row) const {
    return col >= 0 && col < AllColCount() && row >= fixedRows_ && QtRow(row) < model_->rowCount();
}

QString AdvStringGrid::CellText(int col, int row) const {
    const std::string text = Cells(col, row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void AdvStringGrid::SetCellText(int col, int row, const QString& text) {
    SetCells(col, row, text.toStdString());
}

std::string AdvStringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= AllColCount() || row < 0) return {};
    if (row < fixedRows_) return model_->Title(col);
    return std::string(model_->Text(QtRow(row), col));
}

void AdvStringGrid::SetCells(int col, int row, const std::string& text) {
    if (col < 0 || col >= AllColCount() || row < 0) return;
    if (row < fixedRows_)
        model_->SetTitle(col, text);
    else
        model_->SetText(QtRow(row), col, text, bulk_ == 0);
}

void AdvStringGrid::PutNewCell(int col, int row, std::string_view utf8) {
    model_->SetText(QtRow(row), col, utf8, bulk_ == 0);
}

void AdvStringGrid::PutHeldRow(int row, const HeldText* cells, int count,
                               const std::shared_ptr<const void>& store) {
    model_->SetHeldRow(QtRow(row), cells, count, store);
}

HeldText AdvStringGrid::HoldText(std::string_view utf8) { return model_->Hold(utf8); }

void AdvStringGrid::PutNewCell(int col, int row, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    PutNewCell(col, row, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void AdvStringGrid::SetRowCount(int rows) { model_->SetRows(rows - fixedRows_); }

void AdvStringGrid::SetColCount(int cols) {
    model_->SetCols(std::max(0, cols) + NumHiddenColumns());
}

void AdvStringGrid::SetFixedRows(int rows) {
    rows = std::clamp(rows, 0, 1);
    if (rows == fixedRows_) return;
    const int cols = AllColCount();
    if (rows == 0) {
        // The titles become the first ordinary row.
        model_->InsertRows(0, 1);
        for (int c = 0; c < cols; ++c) {
            model_->SetText(0, c, model_->Title(c), true);
            model_->SetTitle(c, std::string());
        }
        horizontalHeader()->hide();
    } else {
        for (int c = 0; c < cols; ++c) model_->SetTitle(c, std::string(model_->Text(0, c)));
        model_->RemoveRows(0, 1);
        horizontalHeader()->show();
    }
    fixedRows_ = rows;
}

void AdvStringGrid::SetFixedCols(int cols) {
    fixedCols_ = std::max(0, cols);
    model_->SetFixedCols(fixedCols_);
    viewport()->update();
}

void AdvStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
}

int AdvStringGrid::Row() const {
    const int qt = currentIndex().row();
    return qt >= 0 ? qt + fixedRows_ : fixedRows_;
}

void AdvStringGrid::SetRow(int row) {
    const int qt = QtRow(row);
    if (qt < 0 || qt >= model_->rowCount() || AllColCount() == 0) return;
    int col = currentIndex().column();
    if (col < 0) col = std::min(fixedCols_, AllColCount() - 1);
    // Moves the focus cell only: a row selection made before stays.
    selectionModel()->setCurrentIndex(model_->index(qt, col), QItemSelectionModel::NoUpdate);
}

void AdvStringGrid::HideColumn(int col) { HideColumns(col, col); }

void AdvStringGrid::HideColumns(int fromCol, int toCol) {
    for (int c = std::max(0, fromCol); c <= toCol && c < AllColCount(); ++c) {
        hidden_.insert(c);
        setColumnHidden(c, true);
    }
}

void AdvStringGrid::UnHideColumn(int col) {
    hidden_.erase(col);
    if (col >= 0 && col < AllColCount()) setColumnHidden(col, false);
}

void AdvStringGrid::UnHideColumnsAll() {
    for (int c : hidden_)
        if (c < AllColCount()) setColumnHidden(c, false);
    hidden_.clear();
}

int AdvStringGrid::NumHiddenColumns() const {
    const int all = AllColCount();
    return static_cast<int>(
        std::count_if(hidden_.begin(), hidden_.end(), [all](int c) { return c < all; }));
}

void AdvStringGrid::AddCheckBox(int col, int row, bool state) {
    if (!IsDataCell(col, row)) return;
    model_->SetBox(QtRow(row), col, state);
    if (bulk_ == 0) {
        const QModelIndex i = model_->index(QtRow(row), col);
        emit model_->dataChanged(i, i, {Qt::CheckStateRole});
    }
}

void AdvStringGrid::RemoveCheckBox(int col, int row) {
    if (!HasCheckBox(col, row)) return;
    model_->RemoveBox(QtRow(row), col);
    if (bulk_ == 0) {
        const QModelIndex i = model_->index(QtRow(row), col);
        emit model_->dataChanged(i, i, {Qt::CheckStateRole});
    }
}

bool AdvStringGrid::HasCheckBox(int col, int row) const {
    return IsDataCell(col, row) && model_->FindBox(QtRow(row), col);
}

bool AdvStringGrid::GetCheckBoxState(int col, int row, bool& state) const {
    if (!IsDataCell(col, row)) return false;
    const AdvStringGridModel::Box* box = model_->FindBox(QtRow(row), col);
    if (!box) return false;
    state = box->checked;
    return true;
}

void AdvStringGrid::SetCheckBoxState(int col, int row, bool state) {
    if (HasCheckBox(col, row)) AddCheckBox(col, row, state);
}

void AdvStringGrid::SetRowColor(int row, const QColor& color) {
    if (!IsDataCell(0, row)) return;
    model_->SetColour(QtRow(row), color);
    if (bulk_ == 0 && fixedCols_ < AllColCount())
        emit model_->dataChanged(model_->index(QtRow(row), fixedCols_),
                                 model_->index(QtRow(row), AllColCount() - 1),
                                 {Qt::BackgroundRole});
}

QColor AdvStringGrid::RowColor(int row) const {
    if (!IsDataCell(fixedCols_, row)) return {};
    return model_->Colour(QtRow(row));
}

void AdvStringGrid::SelectRows(int fromRow, int count) {
    const int first = std::max(0, QtRow(fromRow));
    const int last = std::min(model_->rowCount() - 1, QtRow(fromRow) + count - 1);
    if (first > last || AllColCount() == 0) {
        clearSelection();
        return;
    }
    QItemSelection rows(model_->index(first, 0), model_->index(last, AllColCount() - 1));
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void AdvStringGrid::ClearRowSelect() { clearSelection(); }

bool AdvStringGrid::IsRowSelected(int row) const {
    return IsDataCell(0, row) && selectionModel()->isRowSelected(QtRow(row), QModelIndex());
}

int AdvStringGrid::SelectedRowCount() const {
    if (!selectionModel()->hasSelection()) return 0;
    int n = 0;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (selectionModel()->isRowSelected(r, QModelIndex())) ++n;
    return n;
}

double AdvStringGrid::ColumnSum(int col, int fromRow, int toRow) const {
    double sum = 0;
    for (int row = std::max(fromRow, fixedRows_); row <= toRow && QtRow(row) < model_->rowCount();
         ++row) {
        const std::string text = Trim(Cells(col, row));
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size()) sum += value;
    }
    return sum;
}

void AdvStringGrid::SortByColumn(int col, bool ascending) {
    model_->sort(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void AdvStringGrid::AutoSizeColumns() {
    // Hidden columns are left to the view, which sizes only what it shows.
    std::vector<int> shown;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c)) shown.push_back(c);
    const std::vector<int> hints = ColumnHints(shown, true);
    hints_.assign(static_cast<size_t>(model_->columnCount()), -1);
    for (size_t k = 0; k < shown.size(); ++k) hints_[static_cast<size_t>(shown[k])] = hints[k];
    resizeColumnsToContents();
    hints_.clear();
}

namespace {
// The view's own width of a column (the widest size hint of its shown rows),
// found without laying out every text. A column is as wide as its widest
// cell, and a cell's width follows from its text's drawn width and whether it
// holds a check box, growing with the text. So a cell whose text cannot be
// drawn wider than a text already measured in the column (same box or none)
// cannot widen it and is not laid out; each distinct text is laid out once.
class ColumnSizer {
public:
    ColumnSizer(int column, bool useBounds) : column_(column), useBounds_(useBounds) {}

    // false when the font shapes a text wider than its characters and pairs
    // say: texts skipped so far may be wider, so the column is to be sized
    // again laying out every text.
    template <class Hint>
    bool Take(bool box, std::string_view text, TextWidthBound& bounds, const Hint& sizeHint) {
        int& wide = widest_[box ? 1 : 0];
        std::optional<double> bound;
        if (useBounds_) {
            bound = bounds.Of(text);
            // No wider than a text already measured: leaves the column as it is.
            if (bound && wide >= 0 && std::ceil(*bound) <= wide) return true;
        }
        key_.assign(1, box ? '1' : '0');
        key_.append(text);
        auto known = measured_.find(key_);
        if (known == measured_.end())
            known = measured_.emplace(key_, Measured{sizeHint(column_), -1}).first;
        Measured& m = known->second;
        hint_ = std::max(hint_, m.width);
        if (!bound) return true;
        if (m.drawn < 0) {
            const double drawn = bounds.Drawn(text);
            if (drawn > *bound) return false;
            m.drawn = static_cast<int>(std::ceil(drawn));
        }
        wide = std::max(wide, m.drawn);
        return true;
    }
    int Hint() const { return hint_; }

private:
    struct Measured {
        int width;
        int drawn;  // the text's drawn width, rounded up; -1 without a bound
    };
    int column_;
    bool useBounds_;
    std::unordered_map<std::string, Measured> measured_;
    std::string key_;
    int hint_ = 0;
    std::array<int, 2> widest_{-1, -1};  // drawn width of the widest text, without and with a box
};

// Texts a column's sizer has taken lately, by where they lie. A list's coded
// fields show the dictionary's own text in every cell of one code, so the
// same few texts come again and again, and a text taken once cannot change
// the column a second time: a repeat is passed over before its width is
// looked at. A few slots per column, each the last text hashed there.
class RepeatFilter {
public:
    // true when this very text (same bytes in the same place, with or
    // without a box) was taken before; else remembers it.
    bool Seen(bool box, std::string_view text) {
        const uint64_t where = reinterpret_cast<uintptr_t>(text.data());
        const uint64_t h = ((where >> 3) ^ (static_cast<uint64_t>(text.size()) << 1) ^ box) *
                           0x9E3779B97F4A7C15ull;
        Slot& slot = slots_[h >> (64 - kBits)];
        const uint64_t size = (static_cast<uint64_t>(text.size()) << 1) | box;
        if (slot.data == text.data() && slot.size == size) return true;
        slot = Slot{text.data(), size};
        return false;
    }

private:
    static constexpr int kBits = 5;
    struct Slot {
        const char* data = nullptr;
        uint64_t size = ~uint64_t{0};  // the text's length and the box; all ones: free
    };
    std::array<Slot, size_t{1} << kBits> slots_{};
};
}  // namespace

int AdvStringGrid::sizeHintForColumn(int column) const {
    if (column < 0 || column >= model_->columnCount()) return -1;
    if (static_cast<size_t>(column) < hints_.size() && hints_[static_cast<size_t>(column)] >= 0)
        return hints_[static_cast<size_t>(column)];
    return ColumnHints({column}, true).front();
}

std::vector<int> AdvStringGrid::ColumnHints(const std::vector<int>& columns, bool useBounds) const {
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    TextWidthBound& bounds = SharedBounds();
    bounds.UseFont(option.font);
    const QHeaderView* rows = verticalHeader();
    const bool someRowHidden = rows->hiddenSectionCount() > 0;
    const int count = model_->rowCount();
    std::vector<ColumnSizer> sizers;
    sizers.reserve(columns.size());
    for (int c : columns) sizers.emplace_back(c, useBounds);
    // One walk for all columns; a column whose bounds did not hold is walked
    // again laying out every text.
    std::vector<size_t> walk(columns.size());
    std::iota(walk.begin(), walk.end(), size_t{0});
    while (!walk.empty()) {
        std::vector<RepeatFilter> repeats(walk.size());
        std::vector<bool> failed(columns.size(), false);
        for (int row = 0; row < count; ++row) {
            if (someRowHidden && rows->isSectionHidden(row)) continue;
            const auto sizeHint = [&](int col) {
                const QModelIndex index = model_->index(row, col);
                return itemDelegateForIndex(index)->sizeHint(option, index).width();
            };
            for (size_t w = 0; w < walk.size(); ++w) {
                const size_t k = walk[w];
                if (failed[k]) continue;
                const int c = columns[k];
                const bool box = model_->FindBox(row, c) != nullptr;
                const std::string_view text = model_->Text(row, c);
                if (repeats[w].Seen(box, text)) continue;
                failed[k] = !sizers[k].Take(box, text, bounds, sizeHint);
            }
        }
        std::vector<size_t> again;
        for (size_t k : walk)
            if (failed[k]) {
                sizers[k] = ColumnSizer(columns[k], false);
                again.push_back(k);
            }
        walk.swap(again);
    }
    std::vector<int> hints;
    hints.reserve(columns.size());
    for (const ColumnSizer& sizer : sizers)
        hints.push_back(showGrid() ? sizer.Hint() + 1 : sizer.Hint());
    return hints;
}

void AdvStringGrid::AutoSizeRows() { resizeRowsToContents(); }

void AdvStringGrid::RemoveRows(int row, int count) {
    const int first = std::max(0, QtRow(row));
    const int last = std::min(model_->rowCount(), QtRow(row) + count);
    if (first < last) model_->RemoveRows(first, last - first);
}

void AdvStringGrid::ClearRows(int row, int count) {
    const int first = std::max(fixedRows_, row);
    int last = first - 1;
    for (int r = first; r < row + count && QtRow(r) < model_->rowCount(); ++r) {
        model_->ClearRow(QtRow(r));
        last = r;
    }
    if (last >= first && AllColCount() > 0 && bulk_ == 0)
        emit model_->dataChanged(model_->index(QtRow(first), 0),
                                 model_->index(QtRow(last), AllColCount() - 1));
}

AdvStringGrid::BulkUpdate::BulkUpdate(AdvStringGrid* grid)
    : grid_(grid),
      // The grid's own switch, not updatesEnabled(): that one also reads false
      // while an ancestor (the MDI area during an activation) is paused, and
      // "restoring" that would keep the grid from painting for good.
      ownUpdatesOff_(grid->testAttribute(Qt::WA_ForceUpdatesDisabled)),
      sorting_(grid->isSortingEnabled()) {
    grid_->setUpdatesEnabled(false);
    grid_->setSortingEnabled(false);
    ++grid_->bulk_;
}

AdvStringGrid::BulkUpdate::~BulkUpdate() {
    if (--grid_->bulk_ == 0) {
        grid_->model_->Flush();
        grid_->model_->AllChanged();
    }
    grid_->setSortingEnabled(sorting_);
    if (!ownUpdatesOff_) grid_->setUpdatesEnabled(true);
}

}  // namespace pwmt
