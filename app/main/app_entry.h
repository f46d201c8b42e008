#pragma once

// The application library's entry point, looked up by the engine layer after
// it has loaded data/app.so. The engine owns the QApplication; the entry point
// registers the platform facilities, builds the root OrvexApp inside `parent`
// (the engine's view, already in its window, so the tree is styled once) and
// hands it back as the engine's root view (the engine takes ownership).

class QWidget;

extern "C" {
// argc/argv: the program's arguments after the program path, UTF-8. `parent`
// may be null: the root is then a window of its own.
__attribute__((visibility("default"))) QWidget* sablo_app_main(QWidget* parent, int argc,
                                                               const char* const* argv);

// The host's link-opener plugin hands the app its two operations; they replace
// the default opener. Each returns non-zero for yes.
// The host's window is closing: `done(context)` is called once the app has
// ended its gateway session, at most 2 s later; at once when there is none.
__attribute__((visibility("default"))) void sablo_app_before_close(void (*done)(void* context),
                                                                   void* context);

__attribute__((visibility("default"))) void
sablo_app_register_link_opener(int (*canOpen)(const char* url), int (*open)(const char* url));
}
