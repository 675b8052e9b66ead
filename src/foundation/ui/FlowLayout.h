#pragma once
// A layout that places its items left to right and starts a new row where
// the next one no longer fits, so a strip of filters grows downwards on a
// narrow screen instead of squeezing its fields or scrolling sideways.
// An item may be kept with the one after it (a caption with its field, the
// two ends of a date range): such a run moves to the next row as a whole.
#include <QLayout>
#include <QList>
#include <QStyle>

class QBoxLayout;
class QWidget;

namespace pwmt {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    int horizontalSpacing() const;
    int verticalSpacing() const;

    // Keeps the widget's item on the same row as the item after it.
    static void KeepWithNext(QWidget* w, bool keep = true);

private:
    // Lays the items out in rect (moving them only when apply); returns the
    // height used.
    int DoLayout(const QRect& rect, bool apply) const;
    int SmartSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem*> items_;
    int hSpace_;
    int vSpace_;
};

// Turns the horizontal box layout of a strip of filters (labels, edits,
// combo boxes, date pickers, tick boxes, buttons) into a flow layout with the
// same items, margins and spacing: each caption stays with its field and a
// date range stays whole. Nothing happens when the widget has no box layout.
FlowLayout* MakeWrappingStrip(QWidget* strip);

// Makes the strip wrap (above) and puts it into a row of a panel (a list
// window's top panel, left of 查询) at the given place, taking the row's
// spare width; the panel's height then follows the strip's rows.
void PutWrappingStrip(QBoxLayout* row, int at, QWidget* strip);

}  // namespace pwmt
