#pragma once

#include <QString>
#include <QtGlobal>

namespace Platform {

// One key press in any application, as the keyboard service reports it.
struct KeyEvent {
    quint16 keyCode = 0;       // stored virtual key code
    quint64 modifierFlags = 0; // stored modifier flags in effect when the key went down
    QString characters;        // what the key types with those modifiers on the live layout,
                               // after dead keys and compose; empty while a sequence is open
    QString applicationId;     // the desktop-file id of the application in front, or empty
    bool isRepeat = false;     // the key is held and repeats
    bool posted = false;       // this program posted the key itself
    bool consumable = false;   // the key is held back until the handler answers; true consumes it
};

// What the keyboard service reports while it watches: a key press or a mouse button press
// anywhere. HeldKeyWentThrough follows a KeyDown that the handler consumed when the key went
// through after all (its verdict came too late); `key` is that key again.
struct InputEvent {
    enum class Type { KeyDown, MouseDown, HeldKeyWentThrough };
    Type type = Type::KeyDown;
    KeyEvent key;   // KeyDown
    int button = 0; // MouseDown: 1 is the left button
};

} // namespace Platform
