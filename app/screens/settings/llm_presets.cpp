/*
 * Holds a fixed table of language-model services and looks entries up in it. The stored name is
 * the key: the settings page hands it to its state when a preset button is clicked, and find()
 * compares against it. displayName() turns that same name into the interface language at the
 * moment of the call, so the table itself holds no translated text.
 */
#include "screens/settings/llm_presets.h"

#include <QCoreApplication>

namespace {

// Names in Chinese are marked for translation; the stored name stays the source text.
QString named(const char* sourceText) {
    // QT_TRANSLATE_NOOP marks the literal for extraction and yields it unchanged, so what arrives
    // here is the UTF-8 source text.
    return QString::fromUtf8(sourceText);
}

} // namespace

const QList<LlmPreset>& LlmPreset::all() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The marked names must keep the context "LlmPreset", since displayName() looks them up
    // under it.
    static const QList<LlmPreset> presets{
        {named(QT_TRANSLATE_NOOP("LlmPreset", "智谱GLM")),
         QStringLiteral("https://open.bigmodel.cn/api/paas/v4"), QStringLiteral("glm-5")},
        {QStringLiteral("DeepSeek"), QStringLiteral("https://api.deepseek.com/v1"),
         QStringLiteral("deepseek-chat")},
        {QStringLiteral("OpenAI"), QStringLiteral("https://api.openai.com/v1"),
         QStringLiteral("gpt-4o-mini")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "通义千问")),
         QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1"),
         QStringLiteral("qwen-turbo")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "月之暗面Kimi")),
         QStringLiteral("https://api.moonshot.cn/v1"), QStringLiteral("moonshot-v1-8k")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "零一万物")),
         QStringLiteral("https://api.lingyiwanwu.com/v1"), QStringLiteral("yi-lightning")},
        {QStringLiteral("MiniMax"), QStringLiteral("https://api.minimax.chat/v1"),
         QStringLiteral("MiniMax-Text-01")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "Claude (原生)")),
         QStringLiteral("https://api.anthropic.com"), QStringLiteral("claude-sonnet-4-20250514")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "Google Gemini (原生)")),
         QStringLiteral("https://generativelanguage.googleapis.com"),
         QStringLiteral("gemini-2.0-flash")},
        {QStringLiteral("Mistral"), QStringLiteral("https://api.mistral.ai/v1"),
         QStringLiteral("mistral-small-latest")},
        {QStringLiteral("Groq"), QStringLiteral("https://api.groq.com/openai/v1"),
         QStringLiteral("llama-3.3-70b-versatile")},
        {QStringLiteral("Together AI"), QStringLiteral("https://api.together.xyz/v1"),
         QStringLiteral("meta-llama/Llama-3.3-70B-Instruct-Turbo")},
        {QStringLiteral("OpenRouter"), QStringLiteral("https://openrouter.ai/api/v1"),
         QStringLiteral("openai/gpt-4o-mini")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "硅基流动")),
         QStringLiteral("https://api.siliconflow.cn/v1"),
         QStringLiteral("deepseek-ai/DeepSeek-V3")},
        {named(QT_TRANSLATE_NOOP("LlmPreset", "百度千帆")),
         QStringLiteral("https://qianfan.baidubce.com/v2"), QStringLiteral("ernie-4.0-8k")},
        // The loopback address, so the key never leaves the machine for a local server.
        {named(QT_TRANSLATE_NOOP("LlmPreset", "Ollama本地")),
         QStringLiteral("http://127.0.0.1:11434/v1"), QStringLiteral("qwen2.5")},
    };
    return presets;
}

// Compares exactly, case included, with the stored name and returns a copy of the first hit. Pass
// the stored name, not the text of displayName(), which can differ once translated.
std::optional<LlmPreset> LlmPreset::find(const QString& name) {
    for (const LlmPreset& preset : all()) {
        if (preset.name == name)
            return preset;
    }
    return std::nullopt;
}

QString LlmPreset::displayName() const {
    // translate() returns the source text when it finds no translation, so the unmarked names need
    // no special case.
    return QCoreApplication::translate("LlmPreset", name.toUtf8().constData());
}
