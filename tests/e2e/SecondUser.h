#pragma once

#include <QString>
#include <chrono>
#include <initializer_list>

struct _XDisplay;

namespace QuilletTest {

// A second user at the same X server: a master keyboard and pointer of its own (they last as
// long as this connection), whose keyboard focus is given to a window, typing through that
// master's XTest keyboard. Its keys come from another device than the program's own posts, as a
// real keyboard's do.
class SecondUser {
public:
    explicit SecondUser(const QString& display);
    ~SecondUser();
    SecondUser(const SecondUser&) = delete;
    SecondUser& operator=(const SecondUser&) = delete;

    bool isReady() const { return m_keyboard != nullptr; }
    // Gives this user's keyboard focus to the window that has the core keyboard focus now.
    bool focusWhereTheCoreKeyboardIs();
    // Types text on a US layout, one key every `interval`.
    bool type(const QString& text, std::chrono::milliseconds interval);
    // Presses or releases an X keycode.
    void press(unsigned keycode);
    void release(unsigned keycode);
    // How soon and how often the server repeats a key held down on this master.
    bool setRepeatRate(std::chrono::milliseconds delay, std::chrono::milliseconds interval);
    // Taps the keys in one go, faster than anyone types: the server has them all before any
    // other program can answer the first.
    void tapTogether(std::initializer_list<unsigned> keycodes);

private:
    ::_XDisplay* m_display = nullptr;
    int m_masterKeyboard = 0;
    void* m_keyboard = nullptr; // the XDevice of the master's XTest keyboard
};

} // namespace QuilletTest
