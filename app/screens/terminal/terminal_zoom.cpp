#include "screens/terminal/terminal_zoom.h"

#include <QtGlobal>
#include <algorithm>
#include <array>

#include "async/while_alive.h"
#include "providers/terminal_provider.h"

namespace {

// Small steps where text is small, larger ones where it is large.
constexpr std::array<int, 15> kSteps{8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 28, 32};

} // namespace

TerminalZoom::TerminalZoom(TerminalProvider* provider, QObject* parent)
    : QObject(parent), m_provider(provider) {
    // One size for every area's terminal: a step in one reaches the others.
    connect(&provider->desk()->terminal(), &DeskTerminal::fontPixelsChanged, this,
            [this](int pixels) { follow(pixels); });
    load();
}

int TerminalZoom::parse(const QString& stored) {
    bool ok = false;
    const int pixels = stored.trimmed().toInt(&ok);
    // A number outside the range gives the default, not the nearest limit.
    if (!ok || pixels < minimumPixels || pixels > maximumPixels)
        return defaultPixels;
    return pixels;
}

QCoro::Task<void> TerminalZoom::load() {
    QPointer<TerminalProvider> provider = m_provider;
    if (!provider)
        co_return;
    QCoro::Task<void> loaded = provider->preferencesLoaded();
    if (!co_await whileAlive(this, std::move(loaded)) || !provider)
        co_return;
    // A key pressed meanwhile wins over the stored value.
    const std::optional<QString>& stored = provider->desk()->terminal().fontSizeText();
    if (!m_changedByUser && stored)
        follow(parse(*stored));
}

void TerminalZoom::follow(int pixels) {
    if (pixels == m_fontPixels)
        return;
    m_fontPixels = pixels;
    emit fontPixelsChanged(pixels);
}

void TerminalZoom::setFontPixels(int pixels) {
    pixels = std::clamp(pixels, minimumPixels, maximumPixels);
    m_changedByUser = true;
    if (pixels == m_fontPixels)
        return;
    follow(pixels);
    if (m_provider)
        m_provider->desk()->terminal().setFontPixels(pixels);
}

void TerminalZoom::zoomIn() {
    // First step above the current size: 16 and 17 both give 18, and 32 has none, so the maximum
    // is used.
    const auto it = std::upper_bound(kSteps.cbegin(), kSteps.cend(), m_fontPixels);
    setFontPixels(it != kSteps.cend() ? *it : maximumPixels);
}

void TerminalZoom::zoomOut() {
    // Last step below the current size: 18 and 17 both give 16, and 8 falls back to the minimum.
    const auto it = std::lower_bound(kSteps.cbegin(), kSteps.cend(), m_fontPixels);
    setFontPixels(it != kSteps.cbegin() ? *std::prev(it) : minimumPixels);
}

void TerminalZoom::reset() {
    setFontPixels(defaultPixels);
}
