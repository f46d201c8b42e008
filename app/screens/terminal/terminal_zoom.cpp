/*
 * Holds the terminal font size, steps it through a fixed list of sizes and keeps it in the
 * preferences. The constructor starts load, which waits for the preferences and then applies the
 * stored size. Zooming and resetting go through setFontPixels, which clamps, announces and stores
 * the new size.
 */
#include "screens/terminal/terminal_zoom.h"

#include <QtGlobal>
#include <algorithm>
#include <array>

#include "providers/terminal_provider.h"
#include "services/preferences_store.h"

namespace {

// Small steps where text is small, larger ones where it is large.
constexpr std::array<int, 15> kSteps{8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 28, 32};

} // namespace

TerminalZoom::TerminalZoom(TerminalProvider* provider, QObject* parent)
    : QObject(parent), m_provider(provider) {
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
    QPointer<TerminalZoom> self(this);
    QPointer<TerminalProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->preferencesLoaded();
    // A key pressed meanwhile wins over the stored value.
    if (!self || !provider || !provider->prefs() || self->m_changedByUser)
        co_return;
    const std::optional<QString> stored = provider->prefs()->getString(preferenceKey);
    if (!stored)
        co_return;
    const int pixels = parse(*stored);
    // A loaded size is announced but not written back.
    if (pixels != self->m_fontPixels) {
        self->m_fontPixels = pixels;
        emit self->fontPixelsChanged(pixels);
    }
}

void TerminalZoom::setFontPixels(int pixels) {
    pixels = std::clamp(pixels, minimumPixels, maximumPixels);
    // Set before the comparison: choosing the size already in use also counts as a choice and
    // keeps a late load from replacing it.
    m_changedByUser = true;
    if (pixels == m_fontPixels)
        return;
    m_fontPixels = pixels;
    emit fontPixelsChanged(pixels);
    store(pixels);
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

QCoro::Task<void> TerminalZoom::store(int pixels) {
    // A local copy, so that nothing after the suspension needs this object to be alive.
    QPointer<TerminalProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->preferencesLoaded();
    if (!provider || !provider->prefs())
        co_return;
    try {
        co_await provider->prefs()->setString(preferenceKey, QString::number(pixels));
    } catch (const PreferencesStoreError& error) {
        // A size that was not kept costs nothing but the next start's size.
        qWarning("The terminal font size was not stored: %s", error.what());
    }
}
