#pragma once
// Text from a server or a file is shown as it is: Qt guesses rich text for a
// label at Qt::AutoText and for every tool tip, so a name holding mark-up
// would show pictures, headings and links, and grow the widget.
#include <QString>

class QLabel;
class QWidget;

namespace pwmt {

// The label shows its text literally.
void ShowPlainText(QLabel* label);

// The widget's tool tips (a tab bar's: its tabs' tips; a tab widget's: its
// own and its tabs') are shown literally. The tips keep their text: code that
// reads a tip back reads what was set.
void ShowToolTipsAsPlainText(QWidget* widget);

// The rich text under which a tool tip shows the text literally (line
// breaks kept).
QString PlainToolTip(const QString& text);

}  // namespace pwmt
