/*
 * Wraps a row of layout items onto as many rows as the width needs, as a height-for-width QLayout.
 * DoLayout groups consecutive items into runs, ending a run at each item whose widget lacks the
 * keep-with-next property, and moves a whole run to a new row when it would cross the right edge.
 * heightForWidth measures with the same pass that setGeometry applies. MakeWrappingStrip converts
 * an existing box layout and marks captions and date-range parts.
 */
#include "foundation/ui/FlowLayout.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace pwmt {

namespace {

// A dynamic property on the widget; an item without a widget is never kept with the next one.
const char kKeepWithNext[] = "pwmtFlowKeepWithNext";

bool KeptWithNext(const QLayoutItem* item) {
    const QWidget* w = item->widget();
    return w && w->property(kKeepWithNext).toBool();
}

bool IsField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// "到" between two dates: a short label joining two fields.
bool IsJoiner(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    // Two characters or fewer after trimming count as a joiner, so an empty or blank label counts
    // too.
    return label && label->text().trimmed().size() <= 2;
}

// The items of a box layout and of the box layouts inside it, in order;
// spacers go (a flow is packed to the left anyway).
void Flatten(QLayout* layout, std::vector<QLayoutItem*>& out) {
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QLayout* inner = item->layout()) {
            Flatten(inner, out);
            // inner is both the taken item and the emptied nested layout, so one delete frees it
            // while its widgets stay in out.
            delete inner;
        } else if (item->spacerItem()) {
            delete item;
        } else {
            out.push_back(item);
        }
    }
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpace_(hSpacing), vSpace_(vSpacing) {}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = FlowLayout::takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// A dry run of the same pass setGeometry applies, at origin zero with zero height, so the measured
// height matches the rows later placed.
int FlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), false); }

// As narrow as the widest run that must stay on one row.
QSize FlowLayout::minimumSize() const {
    QSize size;
    int run = 0;
    const int space = horizontalSpacing();
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // Example: a label 40 wide kept with an edit 120 wide, space 6, then a button 80 wide: the
        // runs are 166 and 80, so the minimum width is 166 plus margins.
        run += (run > 0 ? space : 0) + item->minimumSize().width();
        if (!KeptWithNext(item)) {
            size.setWidth(std::max(size.width(), run));
            run = 0;
        }
        size.setHeight(std::max(size.height(), item->minimumSize().height()));
    }
    size.setWidth(std::max(size.width(), run));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// All on one row.
QSize FlowLayout::sizeHint() const {
    int width = 0, height = 0;
    const int space = horizontalSpacing();
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? space : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    DoLayout(rect, true);
}

int FlowLayout::horizontalSpacing() const {
    // The constructor's value wins, then spacing() (as MakeWrappingStrip sets it), then the
    // style's metric.
    if (hSpace_ >= 0) return hSpace_;
    if (spacing() >= 0) return spacing();
    return SmartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const {
    if (vSpace_ >= 0) return vSpace_;
    if (spacing() >= 0) return spacing();
    return SmartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::SmartSpacing(QStyle::PixelMetric pm) const {
    QObject* parent = this->parent();
    // Without a parent the spacing is a fixed 6; a layout parent lends its own spacing.
    if (!parent) return 6;
    if (parent->isWidgetType()) {
        auto* w = static_cast<QWidget*>(parent);
        return w->style()->pixelMetric(pm, nullptr, w);
    }
    return static_cast<QLayout*>(parent)->spacing();
}

void FlowLayout::KeepWithNext(QWidget* w, bool keep) {
    if (w) w->setProperty(kKeepWithNext, keep);
}

int FlowLayout::DoLayout(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const int space = horizontalSpacing();
    const int vspace = verticalSpacing();

    // Runs of items that move together; each at its size hint, never below
    // its minimum.
    struct Run {
        std::vector<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    std::vector<Run> runs(1);
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        Run& run = runs.back();
        // Each item gets its size hint grown to its minimum, the same size used when placing it,
        // so run widths agree with placement.
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        run.width += (run.items.empty() ? 0 : space) + hint.width();
        run.height = std::max(run.height, hint.height());
        run.items.push_back(item);
        // An item not kept with the next closes its run; the last item thus leaves an empty run,
        // removed after the loop.
        if (!KeptWithNext(item)) runs.emplace_back();
    }
    if (runs.back().items.empty()) runs.pop_back();

    int x = area.x(), y = area.y(), rowHeight = 0;
    std::vector<std::pair<QLayoutItem*, QRect>> row;
    auto flushRow = [&] {
        if (apply)
            for (auto& [item, r] : row) {
                // Vertically centred within the row, like a box layout's items.
                const int h = std::min(r.height(), rowHeight);
                // Example: in a row 30 high an item 20 high is placed 5 below the row's top.
                item->setGeometry(QRect(r.x(), y + (rowHeight - h) / 2, r.width(), h));
            }
        row.clear();
    };
    for (const Run& run : runs) {
        // A run moves down only when the row already holds something, so a run wider than the area
        // still gets a row of its own. Example: width 300, space 6, a first run of 166 leaves x at
        // 172; a second run of 150 would end at 322, so it starts a new row.
        if (x > area.x() && x + run.width > area.right() + 1) {
            flushRow();
            x = area.x();
            y += rowHeight + vspace;
            rowHeight = 0;
        }
        for (QLayoutItem* item : run.items) {
            const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
            row.emplace_back(item, QRect(QPoint(x, 0), hint));
            x += hint.width() + space;
        }
        rowHeight = std::max(rowHeight, run.height);
    }
    flushRow();
    // y already includes the top margin through area, so subtracting rect.y() and adding the
    // bottom margin gives the full height.
    return y + rowHeight - rect.y() + m.bottom();
}

FlowLayout* MakeWrappingStrip(QWidget* strip) {
    auto* box = strip ? qobject_cast<QBoxLayout*>(strip->layout()) : nullptr;
    if (!box) return nullptr;
    const QMargins margins = box->contentsMargins();
    const int spacing = box->spacing();
    std::vector<QLayoutItem*> items;
    Flatten(box, items);
    // A widget holds one layout at a time, so the box is deleted before the FlowLayout constructor
    // installs itself on strip; the items are already held in items.
    delete box;

    auto* flow = new FlowLayout(strip);
    flow->setContentsMargins(margins);
    if (spacing >= 0) flow->setSpacing(spacing);
    for (size_t i = 0; i < items.size(); ++i) {
        flow->addItem(items[i]);
        QWidget* w = items[i]->widget();
        QWidget* next = i + 1 < items.size() ? items[i + 1]->widget() : nullptr;
        QWidget* afterNext = i + 2 < items.size() ? items[i + 2]->widget() : nullptr;
        if (!w || !next) continue;
        // A caption (a label, or a tick box that switches its field) stays
        // with its field; a date range stays whole.
        const bool caption = (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) &&
                             (IsField(next) || IsJoiner(next));
        // Example: edit, short label, edit: the first edit is kept by the range rule and the short
        // label by the caption rule, so all three share a row.
        const bool range = IsField(w) && IsJoiner(next) && afterNext && IsField(afterNext);
        FlowLayout::KeepWithNext(w, caption || range);
    }
    return flow;
}

void PutWrappingStrip(QBoxLayout* row, int at, QWidget* strip) {
    MakeWrappingStrip(strip);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->insertWidget(at, strip, 1);
    if (QWidget* panel = row->parentWidget()) {
        // Clearing the fixed heights and making the vertical policy Preferred lets the panel take
        // the height the flow reports for its width.
        panel->setMinimumHeight(0);
        panel->setMaximumHeight(QWIDGETSIZE_MAX);
        panel->setSizePolicy(panel->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    }
}

}  // namespace pwmt
