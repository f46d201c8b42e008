// Placeholder bodies, replaced by the saved-settings work.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "providers/terminal_provider.h"

QCoro::Task<void> TerminalProvider::addShortcut(QString label, QString cmd) { co_return; }
QCoro::Task<void> TerminalProvider::updateShortcut(qsizetype index, QString label, QString cmd) { co_return; }
QCoro::Task<void> TerminalProvider::deleteShortcut(qsizetype index) { co_return; }
QCoro::Task<void> TerminalProvider::resetShortcuts() { co_return; }
QCoro::Task<void> TerminalProvider::addAccount(QString name, QString host, qint64 port, QString username,
                 QString password, bool ssl) { co_return; }
QCoro::Task<void> TerminalProvider::deleteAccount(QString name) { co_return; }
void TerminalProvider::switchToAccount(const QString& name) { }
QList<TerminalProvider::Shortcut> TerminalProvider::defaultShortcuts() { return {}; }
QCoro::Task<void> TerminalProvider::preferencesLoaded() { co_return; }
void TerminalProvider::setLlmConfig(LlmConfig config) { }
QCoro::Task<void> TerminalProvider::initializePreferences() { co_return; }
QCoro::Task<void> TerminalProvider::loadSavedAccounts() { co_return; }
QCoro::Task<void> TerminalProvider::loadShortcuts() { co_return; }
void TerminalProvider::loadAccount(const QString& name) { }
QCoro::Task<void> TerminalProvider::saveShortcuts() { co_return; }
QCoro::Task<void> TerminalProvider::saveSavedAccounts() { co_return; }
QCoro::Task<void> TerminalProvider::loadLlmConfig() { co_return; }
QCoro::Task<void> TerminalProvider::waitForPrefs() { co_return; }
