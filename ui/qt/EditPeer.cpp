#include "ui/qt/EditPeer.h"

#include <QSignalBlocker>

namespace ui {

EditPeer::EditPeer(Edit& edit, QWidget& parent, const PeerContext& context)
    : WidgetPeer(edit, context), edit_(edit), widget_(&parent) {
    connect(&widget_, &QLineEdit::textEdited, this, [this](const QString& text) {
        application().userType(edit_, text.toStdString());
        mirror(Property::Text);
    });
    mirrorAll();
}

void EditPeer::mirror(Property property) {
    if (property != Property::Text) return;
    const QString text = QString::fromStdString(edit_.text());
    // Rewriting the same text would move the cursor under the user's hands.
    if (widget_.text() == text) return;
    const QSignalBlocker quiet(widget_);
    widget_.setText(text);
}

} // namespace ui
