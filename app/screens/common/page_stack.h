#pragma once

#include <QStackedWidget>

// The app's navigator: a stack of full pages with a back action.
class PageStack : public QStackedWidget {
    Q_OBJECT

public:
    explicit PageStack(QWidget* parent = nullptr);

    void push(QWidget* page); // takes ownership, shows it
    void pop();               // closes and deletes the top page (never the home page)
    static PageStack* of(const QWidget* widget);

signals:
    void popped();
};
