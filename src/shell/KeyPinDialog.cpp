/*
 * Shows a modal password box for the key's PIN and moves the typed text, as UTF-8, straight into a
 * PinBuffer. AppendUtf8 encodes one character at a time and wipes its scratch bytes; TakeAndClear
 * empties the line edit before encoding and wipes the QString afterwards; AskKeyPin builds the
 * box, clears the buffer first, and clears it again on cancel or overflow.
 */
#include "shell/KeyPinDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/PlainText.h"

namespace pwmt {

namespace {

// UTF-8 of the UTF-16 text straight into the buffer, with no string between.
bool AppendUtf8(PinBuffer& pin, const QChar* text, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        // A high surrogate followed by a low one becomes one code point and four bytes; an
        // unpaired surrogate is encoded on its own as three bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < size &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
        char bytes[4];
        std::size_t n;
        // The four branches are the standard UTF-8 lengths; e.g. 'é' (U+00E9) takes the two-byte
        // branch and gives C3 A9.
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            n = 4;
        }
        // The scratch bytes are wiped whether or not they fitted; a full buffer stops the encoding
        // with false, leaving a partial PIN that AskKeyPin then clears.
        const bool fits = pin.Append(bytes, n);
        WipeBytes(bytes, sizeof bytes);
        if (!fits) return false;
    }
    return true;
}

// Takes the edit's text into the buffer (when wanted) and empties the edit.
// The edit lets go of its text (and of its undo steps) first, so the copy
// held here is the last one and is wiped where it lies.
bool TakeAndClear(QLineEdit* edit, PinBuffer* pin) {
    QString text = edit->text();
    edit->setText(QString());
    bool ok = true;
    if (pin) ok = AppendUtf8(*pin, text.constData(), text.size());
    // Wiped on cancel too, as the copy is made whether or not the text is taken.
    if (!text.isEmpty())
        WipeBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    return ok;
}

}  // namespace

// Returns true only when the user pressed OK and every byte of the text fitted in the buffer.
bool AskKeyPin(const std::string& tokenLabel, PinBuffer& pin) {
    QDialog box(QApplication::activeWindow());
    box.setObjectName(kKeyPinDialogName);
    box.setWindowTitle(QStringLiteral("证书口令"));
    auto* label =
        new QLabel(QString::fromStdString("请输入USB Key（" + tokenLabel + "）的口令："), &box);
    ShowPlainText(label);  // the token names itself
    auto* edit = new QLineEdit(&box);
    edit->setObjectName(kKeyPinEditName);
    edit->setEchoMode(QLineEdit::Password);
    // A UTF-16 unit never gives more than four UTF-8 bytes, so a full-length entry always fits;
    // e.g. a capacity of 64 would allow 16 units.
    edit->setMaxLength(static_cast<int>(PinBuffer::kCapacity / 4));
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->setFocus();

    // Cleared first so no earlier PIN in the buffer survives into this answer.
    pin.Clear();
    const bool accepted = box.exec() == QDialog::Accepted;
    // Called on both outcomes so the edit is emptied and its text wiped before the box is
    // destroyed; the buffer is passed only when the box was accepted.
    const bool taken = TakeAndClear(edit, accepted ? &pin : nullptr);
    // A PIN too long for the buffer is treated like a cancel, and the partial copy is cleared.
    if (!accepted || !taken) {
        pin.Clear();
        return false;
    }
    return true;
}

}  // namespace pwmt
