#pragma once

#include <QCoroTask>

#include "screens/common/modal_overlay.h"

class QLabel;
class QScrollArea;

// A modal sheet that rises from the bottom of the main window over a dimming
// scrim; it closes on a tap outside, on Escape, or when its content asks.
class BottomSheet : public ModalOverlay {
    Q_OBJECT

public:
    // Shows `content` (taken over) in a sheet over `context`'s window and
    // completes when the sheet has closed. The sheet is as tall as its content,
    // up to the window's height with `growToFullHeight`, else up to 9/16 of it;
    // taller content scrolls.
    static QCoro::Task<void> show(QWidget* context, QWidget* content,
                                  bool growToFullHeight = false);
    // The open sheet that holds `widget` (for content that closes its sheet).
    static BottomSheet* of(const QWidget* widget);
    // The topmost open sheet over `context`'s window, if any.
    static BottomSheet* current(const QWidget* context);

    QWidget* content() const { return m_content; }

    // Parts every sheet's content uses: the green bold title of its header row,
    // and a transparent scroll area around `inner` (which it takes over).
    static QLabel* makeTitle(const QString& text);
    static QScrollArea* makeScrollArea(QWidget* inner);

protected:
    QRect panelGeometry(double progress) const override;
    void paintPanel(QPainter& painter, const QRect& panelRect) const override;
    int openDuration() const override { return 250; }
    int closeDuration() const override { return 200; }

private:
    BottomSheet(QWidget* window, QWidget* content, bool growToFullHeight);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    bool m_growToFullHeight = false;
};
