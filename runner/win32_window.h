#pragma once

// Base of a top-level window that owns one native window, with the host's
// open/close life cycle and message handling. The name keeps the host's
// structure the same on every platform: the native window is the toolkit's
// top-level widget, whose events play the part of window messages.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>

class QEvent;

class Win32Window {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the hidden native window at `origin` with `size` (logical pixels,
    // 96 per inch) scaled to the DPI of the monitor nearest the origin.
    bool Open(const std::string& title, Point origin, Size size);
    void Close();
    void MakeVisible();
    void EmbedChild(QWidget* child);
    void SetQuitWhenClosed(bool quitWhenClosed);
    // Closes the window the way its close button does (the program's end on
    // SIGTERM and SIGINT takes this path too).
    void RequestClose();
    QRect ClientArea() const; // physical pixels

    QWidget* windowHandle() const { return m_windowHandle.data(); }
    static int openWindowCount() { return s_openWindowCount; }

protected:
    // Returns true when the event was handled.
    virtual bool HandleMessage(QEvent* event);
    virtual bool AfterOpen() { return true; }
    virtual void BeforeClose() {}
    // The user asked to close the window; the default destroys it right after
    // this event. An override may finish work first, then call it.
    virtual void OnCloseRequested();

private:
    friend class NativeWindow;
    void OnDestroyed();

    bool m_quitWhenClosed = false;
    QPointer<QWidget> m_windowHandle;
    QPointer<QWidget> m_childWindow;
    static int s_openWindowCount;
};
