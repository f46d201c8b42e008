#include "style/desk_style.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

DeskStyle::DeskStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

int DeskStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    // The stock pictures (a green tick, a red cross) come from another desktop
    // and clash with the theme's colours.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void DeskStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (!qobject_cast<QComboBox*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget))
        return;
    // Neither may a wheel passing over the box take the focus (and with it
    // the next turns of the wheel), nor change its value unseen.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
}

void DeskStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

namespace {

// Hands `wheel` to the parents of `box`, nearest first, until one takes it
// (the scroll area the box sits on), as the application would had the box
// ignored it.
void passToParents(QWidget* box, const QWheelEvent& wheel) {
    for (QWidget* parent = box->parentWidget(); parent; parent = parent->parentWidget()) {
        QWheelEvent passed(parent->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                           wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                           wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
                           wheel.pointingDevice());
        QApplication::sendEvent(parent, &passed);
        if (passed.isAccepted() || parent->isWindow() ||
            parent->testAttribute(Qt::WA_NoMousePropagation))
            return;
    }
}

} // namespace

bool DeskStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* box = static_cast<QWidget*>(watched);
        if (!box->hasFocus()) {
            passToParents(box, *static_cast<QWheelEvent*>(event));
            return true;
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}
