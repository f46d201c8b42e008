#pragma once

#include <QCoroTask>
#include <QString>

#include "screens/common/modal_overlay.h"

class QLabel;

// A themed modal dialog over the main window: a title above the content, on
// a rounded surface; a tap outside closes it like its cancel button.
class ModalDialog : public ModalOverlay {
    Q_OBJECT

public:
    // Shows `content` (taken over, it holds its own buttons) under `title` in
    // a dialog over `context`'s window, `width` logical pixels wide (0: as wide
    // as the content asks), and completes when the dialog has closed.
    static QCoro::Task<void> show(QWidget* context, QString title, QWidget* content, int width = 0);
    // The open dialog that holds `widget` (for content that closes its dialog).
    static ModalDialog* of(const QWidget* widget);
    // The topmost open dialog over `context`'s window, if any.
    static ModalDialog* current(const QWidget* context);

    QString title() const;
    QWidget* content() const { return m_content; }

protected:
    QRect panelGeometry(double progress) const override;
    void paintPanel(QPainter& painter, const QRect& panelRect) const override;

private:
    ModalDialog(QWidget* window, const QString& title, QWidget* content, int width);

    QLabel* m_title = nullptr;
    QWidget* m_content = nullptr;
    int m_width = 0;
};
