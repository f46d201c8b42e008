#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>

// A compact text button of the toolbar: a 12-pixel glyph and an 11-pixel label in one colour.
class ToolButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QRgb disabledColor = 0xFF9E9E9E;
    static constexpr QRgb primaryColor = 0xFF00FF00;
    static constexpr QRgb normalColor = 0xB3FFFFFF;

    // A null action disables the button.
    ToolButton(QString icon, QString label, std::function<void()> action, bool isPrimary = false,
               QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setAction(std::function<void()> action);

    QString icon() const { return m_icon; }
    QString label() const { return text(); }
    bool isPrimary() const { return m_isPrimary; }
    // The one colour of glyph and label.
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    std::function<void()> m_action;
    bool m_isPrimary;
};
