/*
 * Reads the lock keys from the X server's keyboard indicators when the program runs on X11, and
 * otherwise from the toggles Observe has followed.
 */
#include "app/key_lock_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

#if defined(MOSAIKON_HAVE_X11)
#include <QtGui/qguiapplication_platform.h>
// The X headers define short macro names; the two that clash with Qt's event names go.
#include <X11/XKBlib.h>
#undef KeyPress
#undef KeyRelease
#endif

namespace mosaikon {

namespace {

#if defined(MOSAIKON_HAVE_X11) && QT_CONFIG(xcb)
bool NamedIndicator(Display* display, const char* name, bool& on) {
    // With True, an unknown name yields 0 instead of creating an atom on the server.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0) {
        return false;
    }
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)) {
        return false;
    }
    on = state != False;
    return true;
}

bool QueryWindowSystem(KeyLocks& locks) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) {
        return false;
    }
    bool ok = NamedIndicator(display, "Caps Lock", locks.caps);
    // The call stands before ok, so Num Lock is read even if Caps Lock failed.
    ok = NamedIndicator(display, "Num Lock", locks.num) && ok;
    // A keyboard without this indicator still counts as answered, with scroll left false.
    NamedIndicator(display, "Scroll Lock", locks.scroll);
    return ok;
}
#else
bool QueryWindowSystem(KeyLocks&) {
    return false;
}
#endif

}  // namespace

KeyLocks KeyLockState::Current() const {
    KeyLocks locks;
    // A failed query may have set some fields, so the followed state replaces them all.
    return QueryWindowSystem(locks) ? locks : m_followed;
}

void KeyLockState::Observe(const QKeyEvent& event) {
    // Auto-repeats are skipped, or holding a lock key would flip its state again and again.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) {
        return;
    }
    switch (event.key()) {
        case Qt::Key_CapsLock:
            m_followed.caps = !m_followed.caps;
            break;
        case Qt::Key_NumLock:
            m_followed.num = !m_followed.num;
            break;
        case Qt::Key_ScrollLock:
            m_followed.scroll = !m_followed.scroll;
            break;
        default:
            break;
    }
}

}  // namespace mosaikon
