#pragma once

#include <QProxyStyle>

// The app's widget style under the theme's style sheet: Fusion, where combo
// and spin boxes take the mouse wheel only while they have the keyboard focus,
// so a wheel turned over a form scrolls the form, and a dialog's buttons carry
// their words without the toolkit's stock pictures.
class DeskStyle : public QProxyStyle {
    Q_OBJECT

public:
    DeskStyle();

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
