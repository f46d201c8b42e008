#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include "desk/desk_terminal.h"
#include "screens/terminal/terminal_metrics.h"

class TerminalProvider;

// The terminal font size the operator chose with the zoom keys; the desk keeps
// it, once for every area, under its own key.
class TerminalZoom : public QObject {
    Q_OBJECT

public:
    static constexpr int minimumPixels = TerminalMetrics::minimumFontPixels;
    static constexpr int maximumPixels = TerminalMetrics::maximumFontPixels;
    static constexpr int defaultPixels = TerminalMetrics::defaultFontPixels;
    static inline const QString preferenceKey = DeskTerminal::fontSizeKey;

    // Reads the stored size once the model's preferences are loaded.
    explicit TerminalZoom(TerminalProvider* provider, QObject* parent = nullptr);

    int fontPixels() const { return m_fontPixels; }
    // Clamped to the range; stored when it changed.
    void setFontPixels(int pixels);
    void zoomIn();
    void zoomOut();
    void reset();

    // The stored text as a size; the default for anything else.
    static int parse(const QString& stored);

signals:
    void fontPixelsChanged(int pixels);

private:
    QCoro::Task<void> load();
    // Shows the size without storing it (another area's step, the stored one).
    void follow(int pixels);

    QPointer<TerminalProvider> m_provider;
    int m_fontPixels = defaultPixels;
    bool m_changedByUser = false;
};
