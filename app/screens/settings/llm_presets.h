#pragma once

#include <QList>
#include <QString>
#include <optional>

// One ready-made language-model service setting offered on the settings page (no key).
struct LlmPreset {
    QString name;
    QString baseUrl;
    QString model;

    // The name in the interface language.
    QString displayName() const;

    // The sixteen presets in the order the page shows them.
    static const QList<LlmPreset>& all();
    // The preset with this display name, if any.
    static std::optional<LlmPreset> find(const QString& name);
};
