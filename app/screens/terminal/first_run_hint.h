#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class TerminalProvider;
class TerminalView;

// A quiet note over the empty terminal, while no session is open and the
// screen text is empty, on how to connect. It is drawn only: the screen text
// stays empty and the note takes no input.
class FirstRunHint : public QWidget {
    Q_OBJECT

public:
    FirstRunHint(TerminalView* view, TerminalProvider* provider);

    // The lines drawn; the demo account only in a build against the local simulator.
    QStringList lines() const;
    // True when `gatewayUrl` is the local simulator's loopback address.
    static bool isLocalSimulator(const QString& gatewayUrl);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<TerminalView> m_view;
    // Watched for its size; compared as a plain widget, since its events
    // also arrive while the view is being destroyed.
    QPointer<QWidget> m_viewport;
    QPointer<TerminalProvider> m_provider;
};
