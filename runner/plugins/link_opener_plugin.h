#pragma once

class PluginRegistrar;

// The link-opener plugin: opens web links in the system browser on the app's behalf.
inline constexpr const char* kLinkOpenerPluginName = "LinkOpenerPlugin";

void LinkOpenerPluginRegisterWithRegistrar(PluginRegistrar* registrar);

// Only web links are opened: text from the host must not start other programs.
bool LinkOpenerCanOpen(const char* url);
