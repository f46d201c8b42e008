#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class PageStack;
class QWidget;

// The main window's one focus rule: whenever a page, sheet, dialog, preview
// or menu of it closes, the keys go back to the terminal of the area in front.
// A sheet's return waits 50 ms and the account manager's 100 ms, as they
// always have. Nothing moves while something else is still open over the
// terminal, and a menu that leaves the keys in a text field (its item opened
// one, or it was that field's own menu) leaves them there.
class FocusHome : public QObject {
    Q_OBJECT

public:
    static constexpr int sheetDelayMs = 50;
    static constexpr int dialogDelayMs = 100;

    // Watches `pages` and whatever opens over its window; `home` gives the
    // keys to the terminal in front.
    FocusHome(PageStack* pages, std::function<void()> home, QObject* parent = nullptr);
    ~FocusHome() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class After { Page, Sheet, Dialog, Menu };

    void overlayDismissed();
    bool isOfWindow(const QWidget* widget) const;
    void comeHome(After what);
    bool somethingStillOpen() const;

    QPointer<PageStack> m_pages;
    std::function<void()> m_home;
};
