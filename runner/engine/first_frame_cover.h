#pragma once

#include <QImage>
#include <QWidget>

// The frame the engine drew while its window was hidden, laid over the view
// until that frame has reached the screen. The window's first paint then
// copies the finished image instead of drawing every widget a second time;
// the cover goes right after, and the widgets below paint themselves as usual.
class FirstFrameCover : public QWidget {
    Q_OBJECT

public:
    // Covers `view` (whose frame `frame` is) from its top-left corner.
    FirstFrameCover(QImage frame, QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A view resized before the first paint (a window shown maximised) no
    // longer looks like the image: the cover goes at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_frame;
    bool m_leaving = false;
};
