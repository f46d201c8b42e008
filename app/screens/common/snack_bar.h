#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

// A transient notice at the bottom of the main window; one at a time, a new
// one replaces the one shown.
class SnackBar : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // Shows `text` at the bottom of `context`'s window.
    static SnackBar* show(QWidget* context, const QString& text,
                          std::optional<QColor> background = std::nullopt,
                          std::chrono::milliseconds duration = defaultDuration);
    // The notice shown in `context`'s window, if any.
    static SnackBar* current(QWidget* context);

    QString text() const { return m_text; }
    QColor background() const { return m_background; }
    std::chrono::milliseconds duration() const { return m_duration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar(QWidget* window, QString text, QColor background, std::chrono::milliseconds duration);

    QString m_text;
    QColor m_background;
    std::chrono::milliseconds m_duration;
};
