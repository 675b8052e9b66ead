#pragma once
// Screen readers announce an input by its label: every label of a form that
// stands just before an input in its layout (the next cell of a grid row, the
// next item of a row) becomes that input's buddy, and the input takes the
// label's text as its accessible name unless it has one already.
class QWidget;

namespace pwmt {

void NameInputsByTheirLabels(QWidget* form);

}  // namespace pwmt
