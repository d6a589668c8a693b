// The shortcut recorder: which chords it takes, what it refuses and why, and the two views that
// bind it to a preferences key or to a host's value.
#include "Platform/Defaults.h"
#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Input/HotKeyRegistry.h"
#include "Platform/Input/ModifierFlags.h"
#include "Quillet/Settings/Recorder/AppShortcutView.h"
#include "Quillet/Settings/Recorder/ShortcutKeys.h"
#include "Quillet/Settings/Recorder/ShortcutRecorderModel.h"
#include "Quillet/Settings/Recorder/ShortcutView.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/WidgetPictures.h"

#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using Quillet::KeyboardShortcut;
using Quillet::ShortcutRecorderModel;
using Quillet::ShortcutRecorderServices;
using Quillet::ShortcutValidator;
namespace Flags = Platform::ModifierFlags;

namespace {

constexpr quint16 kKeyA = 0;
constexpr quint16 kKeyK = 40;
constexpr quint16 kKey1 = 18;
constexpr quint16 kKeypad1 = 83;
constexpr quint16 kTab = 48;
constexpr quint16 kF5 = 96;

// Holds a fake keyboard and the registry built over it. Taking a chord through hotKeys makes it
// the program's own, while taking it straight from keyboard leaves the registry unaware of it,
// which is how the tests play another program. Validators get pointers into this fixture, so they
// must not outlive it.
struct RecorderFixture : testing::Test {
    Platform::FakeKeyboardService keyboard;
    Platform::HotKeyRegistry hotKeys{keyboard};
    QString menuItem; // the menu item that uses every shortcut asked about, when set

    ShortcutRecorderServices services()
    {
        // The lambda captures the fixture and reads menuItem when it is called, so a text set
        // after this call still counts.
        return {&keyboard, &hotKeys, [this](const KeyboardShortcut&) { return menuItem; }};
    }
    ShortcutValidator validator(ShortcutValidator::Mode mode = ShortcutValidator::Mode::HotKey)
    {
        return ShortcutValidator(mode, services());
    }
};

using ShortcutRecorderModelTest = RecorderFixture;

TEST_F(ShortcutRecorderModelTest, takesChordsWithAModifierAndBareKeysOnlyForKeyMacros)
{
    // Recorded stores the chord and ends the recording. Beeps and PassedOn both leave the recorder
    // listening with no value; they differ in whether the invalidKey signal is sent and whether
    // the key is handed back to the caller.
    enum Outcome { Recorded, Beeps, PassedOn };
    struct Case {
        const char* name;
        ShortcutValidator::Mode mode;
        quint16 key;
        quint64 flags;
        Outcome outcome;
    };
    const auto hotKey = ShortcutValidator::Mode::HotKey;
    const auto macro = ShortcutValidator::Mode::KeyMacro;
    // In HotKey mode Shift does not count as a modifier for a letter, so Shift with A beeps just
    // as a bare A does, but F5 needs no modifier at all. Tab and Shift-Tab are passed on there,
    // which leaves them free to move the focus. KeyMacro mode records each of the chords that
    // HotKey mode turns down here.
    const Case cases[] = {
        {"Ctrl", hotKey, kKeyK, Flags::Command, Recorded},
        {"Super", hotKey, kKeyK, Flags::Control, Recorded},
        {"Alt with a letter", hotKey, kKeyA, Flags::Option, Recorded},
        {"all four", hotKey, kKeyK, Flags::Command | Flags::Control | Flags::Option | Flags::Shift, Recorded},
        {"Shift alone", hotKey, kKeyA, Flags::Shift, Beeps},
        {"a bare letter", hotKey, kKeyA, 0, Beeps},
        {"F5 alone", hotKey, kF5, 0, Recorded},
        {"Shift-F5", hotKey, kF5, Flags::Shift, Recorded},
        {"Tab", hotKey, kTab, 0, PassedOn},
        {"Shift-Tab", hotKey, kTab, Flags::Shift, PassedOn},
        {"key macro: a bare letter", macro, kKeyA, 0, Recorded},
        {"key macro: Shift alone", macro, kKeyA, Flags::Shift, Recorded},
        {"key macro: Tab", macro, kTab, 0, Recorded},
        {"key macro: Shift-Tab", macro, kTab, Flags::Shift, Recorded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each row, so a value recorded by one case cannot satisfy the next.
        ShortcutRecorderModel model(validator(c.mode));
        QSignalSpy edited(&model, &ShortcutRecorderModel::valueEdited);
        QSignalSpy beeps(&model, &ShortcutRecorderModel::invalidKey);
        model.startRecording();
        const auto answer = model.keyPressed(c.key, c.flags);
        // Compares two truths, so it also checks that a key that beeped was consumed and not
        // passed on.
        EXPECT_EQ(answer == ShortcutRecorderModel::KeyAnswer::PassOn, c.outcome == PassedOn);
        EXPECT_EQ(beeps.size(), c.outcome == Beeps ? 1 : 0);
        if (c.outcome == Recorded) {
            ASSERT_EQ(edited.size(), 1);
            EXPECT_EQ(model.value(), (KeyboardShortcut{c.key, c.flags}));
            EXPECT_FALSE(model.isRecording());
        } else {
            EXPECT_EQ(edited.size(), 0);
            EXPECT_FALSE(model.value());
            // A key that was not taken must not end the recording; the user can simply try
            // another.
            EXPECT_TRUE(model.isRecording());
        }
    }
}

TEST_F(ShortcutRecorderModelTest, refusesAnotherHotKeyOfTheProgramAGrabTheServerRefusesAndAMenuItemsShortcut)
{
    const KeyboardShortcut program{kKeyK, Flags::Command | Flags::Option};
    const KeyboardShortcut elsewhere{kKeyA, Flags::Command | Flags::Option};
    // Registered through the registry, so the validator can recognise it as a hot key of this
    // program.
    ASSERT_TRUE(hotKeys.registerShortcut({kKeyK, program.modifierFlags}, [] {}));
    // Another program holds this one: the server refuses our grab.
    ASSERT_TRUE(keyboard.registerHotKey({kKeyA, elsewhere.modifierFlags}, [] {}, nullptr));
    // Counted after both registrations above, so any later difference comes from the validator's
    // own probing.
    const int grabsBefore = keyboard.hotKeyRegistrations();

    ShortcutRecorderModel model(validator());
    QSignalSpy refused(&model, &ShortcutRecorderModel::refused);
    model.startRecording();
    model.keyPressed(kKeyK, program.modifierFlags);
    model.keyPressed(kKeyA, elsewhere.modifierFlags);
    // The signal carries the chord's text first and the explanation second. Two refusals in a row
    // also show that the first one did not stop the recording.
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused[0][0].toString(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_TRUE(refused[0][1].toString().contains(QStringLiteral("another shortcut of Quillet")));
    // Only the opening is compared; what follows the line break is left open.
    EXPECT_TRUE(refused[1][1].toString().startsWith(
        QStringLiteral("This combination cannot be used because it is already used by a system-wide keyboard "
                       "shortcut.\n")));
    EXPECT_TRUE(model.isRecording());
    EXPECT_FALSE(model.value());

    // A free chord is probed and let go again.
    model.keyPressed(kKeyA, Flags::Control);
    EXPECT_EQ(model.value(), (KeyboardShortcut{kKeyA, Flags::Control}));
    // Exactly one more registration than before: the refused chords added none, and the free chord
    // was grabbed once as a probe. The next check shows that the probe was released, so recording
    // a chord does not by itself keep it grabbed.
    EXPECT_EQ(keyboard.hotKeyRegistrations(), grabsBefore + 1);
    EXPECT_FALSE(keyboard.isHotKeyRegistered({kKeyA, Flags::Control}));

    // Only the view bound to a preferences key minds the program's menu items.
    menuItem = QStringLiteral("New Snippet");
    // The check is off unless it is switched on. The same Ctrl+N is therefore accepted by a plain
    // validator and refused by this one, although menuItem is set for both.
    ShortcutValidator checking = validator();
    checking.setChecksMenuItems(true);
    const KeyboardShortcut ctrlN{45, Flags::Command};
    EXPECT_EQ(validator().validate(ctrlN, std::nullopt).kind, ShortcutValidator::Verdict::Kind::Accepted);
    const auto verdict = checking.validate(ctrlN, std::nullopt);
    EXPECT_EQ(verdict.kind, ShortcutValidator::Verdict::Kind::Refused);
    EXPECT_EQ(verdict.explanation,
              QStringLiteral("This shortcut cannot be used because it is already used by the menu item ‘New Snippet’."));
}

TEST_F(ShortcutRecorderModelTest, recordingItsOwnRegisteredShortcutAgainIsNoClash)
{
    const KeyboardShortcut own{kKeyK, Flags::Command | Flags::Option};
    ASSERT_TRUE(hotKeys.registerShortcut({kKeyK, own.modifierFlags}, [] {}));
    ShortcutRecorderModel model(validator());
    // Makes the chord the model's current value. Without this, the registration above would get it
    // refused as another shortcut of the program, as in the test before.
    model.setValue(own);
    QSignalSpy refused(&model, &ShortcutRecorderModel::refused);
    model.startRecording();
    // The word "New" appears because there is a value to replace; an empty model says "Type
    // Shortcut".
    EXPECT_EQ(model.title(), QStringLiteral("Type New Shortcut"));
    model.keyPressed(kKeyK, own.modifierFlags);
    EXPECT_EQ(refused.size(), 0);
    // An accepted chord ends the recording, so this shows that the press was taken and not just
    // ignored.
    EXPECT_FALSE(model.isRecording());
}

TEST_F(ShortcutRecorderModelTest, escapeKeepsTheOldShortcutAndBackspaceClearsIt)
{
    const KeyboardShortcut old{kKeyK, Flags::Command};
    ShortcutRecorderModel model(validator());
    model.setValue(old);
    QSignalSpy edited(&model, &ShortcutRecorderModel::valueEdited);
    model.startRecording();
    // Modifiers held without a key are shown as an unfinished chord, with a trailing plus sign,
    // and change no value.
    model.modifiersChanged(Flags::Command | Flags::Shift);
    EXPECT_EQ(model.title(), QStringLiteral("Ctrl+Shift+"));
    // Passing true asks for the text of the way out of recording. With a value set it offers to
    // keep that value; with none, as at the end of this test, it is "Cancel".
    EXPECT_EQ(model.title(true), QStringLiteral("Use Old Shortcut"));
    model.keyPressed(53, 0); // Escape
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.value(), old);
    // Escape puts nothing new in place, so listeners must not hear of an edit.
    EXPECT_EQ(edited.size(), 0);

    model.startRecording();
    model.keyPressed(51, 0); // Backspace
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.value());
    // The spy has been listening since before the first recording, so this one signal is the
    // Backspace alone. Clearing counts as an edit, unlike leaving by Escape.
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(model.title(), QStringLiteral("Record Shortcut"));
    model.startRecording();
    EXPECT_EQ(model.title(), QStringLiteral("Type Shortcut"));
    EXPECT_EQ(model.title(true), QStringLiteral("Cancel"));
}

TEST(ShortcutKeysTest, keysAreTheStoredCodesOfTheirPlaceAndNamedForTheLayout)
{
    using Quillet::ShortcutKeys::keyCodeForQtKey;
    EXPECT_EQ(keyCodeForQtKey(Qt::Key_1, Qt::NoModifier), kKey1);
    // Qt reports the same Key_1 for both keys and marks the keypad only by a modifier, so the
    // modifier has to take part in choosing the code.
    EXPECT_EQ(keyCodeForQtKey(Qt::Key_1, Qt::KeypadModifier), kKeypad1);
    EXPECT_EQ(keyCodeForQtKey(Qt::Key_K, Qt::ControlModifier), kKeyK);
    // Qt turns Shift+Tab into Key_Backtab. It has to map back to Tab's code, or the recorder could
    // not recognise the chord.
    EXPECT_EQ(keyCodeForQtKey(Qt::Key_Backtab, Qt::ShiftModifier), kTab);
    EXPECT_EQ(keyCodeForQtKey(Qt::Key_F5, Qt::NoModifier), kF5);
    // A modifier pressed by itself is no key of a chord, so there is no code to return.
    EXPECT_FALSE(keyCodeForQtKey(Qt::Key_Control, Qt::ControlModifier));
    // The stored flags have names that differ from Qt's: Qt's Control becomes Command, Meta
    // becomes Control and Alt becomes Option. Mixing up the first two would store Super where the
    // user pressed Ctrl.
    EXPECT_EQ(Quillet::ShortcutKeys::flagsFor(Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier |
                                              Qt::ShiftModifier),
              Flags::Command | Flags::Control | Flags::Option | Flags::Shift);

    // The layout's own name of the key: a German layout types Z where a US one types Y.
    Platform::FakeKeyboardService german;
    // Code 16 is now the key that types z and code 6 the one that types y. The same stored
    // shortcut, code 16 with Command, then reads Ctrl+Z with this service and Ctrl+Y with none,
    // where the US names are used.
    german.setLayoutKey(QStringLiteral("z"), {16, 0});
    german.setLayoutKey(QStringLiteral("y"), {6, 0});
    EXPECT_EQ(Quillet::ShortcutKeys::displayText({16, Flags::Command}, &german), QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(Quillet::ShortcutKeys::displayText({16, Flags::Command}, nullptr), QStringLiteral("Ctrl+Y"));
    EXPECT_EQ(Quillet::ShortcutKeys::displayText({kKeypad1, Flags::Control | Flags::Option}, nullptr),
              QStringLiteral("Super+Alt+Keypad 1"));
}

using ShortcutViewTest = RecorderFixture;

TEST_F(ShortcutViewTest, aRecordedChordIsTheValueAtOnceComparedByKeyNotByName)
{
    Quillet::ShortcutView view(validator(), nullptr);
    view.setValue(KeyboardShortcut{kKey1, Flags::Command});
    // Created after the first setValue, so only what follows is counted.
    QSignalSpy changed(&view, &Quillet::ShortcutView::valueChanged);
    view.show();
    QPushButton* button = view.recorder()->button();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(view.recorder()->isRecording());
    // Both keys may be named "1"; they are different keys all the same.
    QTest::keyClick(button, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    // One signal arrives as soon as the chord is pressed; no confirming step is needed. The new
    // code is the keypad's, 83, and not the 18 that was there before.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(view.value(), (KeyboardShortcut{kKeypad1, Flags::Command}));

    // On this layout two keys are both called "Z": still two shortcuts.
    keyboard.setLayoutKey(QStringLiteral("y"), {99, 0});
    // Code 16 is now called Z while code 6 also shows as Z, so the button reads Ctrl+Z both before
    // and after the next recording.
    keyboard.setLayoutKey(QStringLiteral("Z"), {16, 0});
    view.setValue(KeyboardShortcut{16, Flags::Command});
    EXPECT_EQ(button->text(), QStringLiteral("Ctrl+Z"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier); // the US place of Z, code 6
    // If the view compared the displayed texts, going from Ctrl+Z to Ctrl+Z would look like no
    // change and this second signal would be missing.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(view.value(), (KeyboardShortcut{6, Flags::Command}));
    EXPECT_EQ(button->text(), QStringLiteral("Ctrl+Z"));

    // The host's own change is shown and not echoed.
    view.setValue(KeyboardShortcut{kKeyK, Flags::Option});
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(button->text(), QStringLiteral("Alt+K"));
    // Outside a recording the side button clears the shortcut. That is the user's doing, so unlike
    // the host's setValue above it is signalled, and the count goes from 2 to 3.
    QTest::mouseClick(view.recorder()->sideButton(), Qt::LeftButton);
    EXPECT_FALSE(view.value());
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(ShortcutViewTest, aRefusedChordIsExplainedInAnAlertAndRecordingGoesOn)
{
    // Taken on the keyboard service itself, past the registry, so the refusal comes from the
    // failed grab.
    ASSERT_TRUE(keyboard.registerHotKey({kKeyK, Flags::Command | Flags::Option}, [] {}, nullptr));
    Quillet::ShortcutView view(validator(), nullptr);
    view.show();
    QPushButton* button = view.recorder()->button();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QMessageBox* alert = view.recorder()->refusalAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("The key combination Ctrl+Alt+K cannot be used"));
    EXPECT_EQ(alert->icon(), QMessageBox::Critical);
    // The alert only explains; the recorder behind it keeps listening, both while the alert is up
    // and after it is dismissed.
    EXPECT_TRUE(view.recorder()->isRecording());
    alert->buttons().first()->click();
    // The alert may go away only once events have been handled, so the test waits for it instead
    // of checking straight after the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.recorder()->refusalAlert(); }));
    EXPECT_TRUE(view.recorder()->isRecording());
    EXPECT_FALSE(view.value());
}

TEST_F(ShortcutViewTest, closingTheWindowStillWorksWhileRecordingAndOtherChordsAreTheRecorders)
{
    QWidget window;
    auto* view = new Quillet::ShortcutView(validator(), &window);
    int closed = 0, stolen = 0;
    // Stands for the window's Close command. It only counts its triggers, so the window stays open
    // for the remaining checks.
    auto* close = new QAction(&window);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QObject::connect(close, &QAction::triggered, [&closed] { ++closed; });
    auto* other = new QAction(&window);
    // The very chord that will be recorded. Qt matches action shortcuts before it delivers an
    // ordinary key press, so the recorder has to claim the chord first or this action would fire.
    other->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    QObject::connect(other, &QAction::triggered, [&stolen] { ++stolen; });
    window.addActions({close, other});
    window.show();
    window.activateWindow();
    // Shortcuts of a window's actions work only while that window is active. Without this wait the
    // counters could stay at zero for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPushButton* button = view->recorder()->button();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(stolen, 0);
    EXPECT_EQ(view->value(), (KeyboardShortcut{kKeyK, Flags::Command | Flags::Option}));
    QTest::mouseClick(button, Qt::LeftButton);
    // Ctrl with a letter would normally be a valid chord. Here the close action wins: it fires
    // once, the recording ends and the earlier shortcut stays as it was.
    QTest::keyClick(button, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(view->recorder()->isRecording());
    EXPECT_EQ(view->value(), (KeyboardShortcut{kKeyK, Flags::Command | Flags::Option}));
}

TEST_F(ShortcutViewTest, theRecorderWhileRecordingInLightAndDark)
{
    for (const auto& [palette, name] : {std::pair{QuilletTest::lightPalette(), "shortcut-recorder-recording"},
                                        std::pair{QuilletTest::darkPalette(), "shortcut-recorder-recording-dark"}}) {
        QWidget host;
        host.setPalette(palette);
        auto* view = new Quillet::ShortcutView(validator(), &host);
        view->setValue(KeyboardShortcut{kKeyK, Flags::Command | Flags::Option});
        view->setGeometry(8, 8, 180, view->sizeHint().height());
        // The view sits 8 pixels in from the left and top, so 8 + 180 + 8 gives the width of 196,
        // and the extra 16 in height leaves the same margin above and below.
        host.resize(196, view->sizeHint().height() + 16);
        host.show();
        view->recorder()->startRecording();
        // Feeds the held modifiers straight to the model, so the picture shows a half-typed chord
        // without real key events.
        view->recorder()->model().modifiersChanged(Flags::Command | Flags::Shift);
        EXPECT_EQ(view->recorder()->button()->text(), QStringLiteral("Ctrl+Shift+"));
        // The side button has a spoken name that follows the recording state, here the offer to
        // keep the value set above.
        EXPECT_EQ(view->recorder()->sideButton()->accessibleName(), QStringLiteral("Use Old Shortcut"));
        QuilletTest::savePicture(host, QString::fromLatin1(name));
        const QStringList problems = QuilletTest::accessibleProblems(*view);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

using AppShortcutViewTest = RecorderFixture;

TEST_F(AppShortcutViewTest, storesTheRecordedShortcutAsTheSnippetMenuReadsItAndRemovesAClearedOne)
{
    QTemporaryDir dir;
    Platform::Defaults defaults(dir.filePath(QStringLiteral("Quillet.conf")));
    const QString key = QStringLiteral("SnippetMenuViewShortcut");
    Quillet::AppShortcutView view(defaults, key, validator(), nullptr);
    view.show();
    QPushButton* button = view.recorder()->button();
    EXPECT_EQ(button->text(), QStringLiteral("Record Shortcut"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    const std::optional<QString> stored = defaults.stringValue(key);
    ASSERT_TRUE(stored);
    // Compares the decoded shortcut, so the test does not depend on how the stored text is laid
    // out.
    EXPECT_EQ(Quillet::AppShortcutView::decode(*stored),
              (KeyboardShortcut{49, Flags::Command | Flags::Option}));
    EXPECT_EQ(button->text(), QStringLiteral("Ctrl+Alt+Space"));

    // Written elsewhere (the welcome window's copy of the view): shown here too.
    defaults.setString(key, Quillet::AppShortcutView::encode({kF5, 0}));
    // The view follows the stored key without being told. F5 has no modifiers, which is valid and
    // must not be mistaken for an empty shortcut.
    EXPECT_EQ(button->text(), QStringLiteral("F5"));
    QTest::mouseClick(view.recorder()->sideButton(), Qt::LeftButton);
    // Clearing removes the key altogether, so a reader finds nothing stored.
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_EQ(button->text(), QStringLiteral("Record Shortcut"));

    // An object without its fields, a negative key code and a code that is text must each decode
    // to no shortcut, not to key 0, which is a real key here (A).
    for (const char* bad : {"", "{}", R"({"KeyCode":-1,"ModifierFlags":0})", R"({"KeyCode":"a","ModifierFlags":0})"})
        EXPECT_FALSE(Quillet::AppShortcutView::decode(QString::fromLatin1(bad))) << bad;
}

} // namespace

// The window closing under the alert takes the alert with it.
TEST_F(ShortcutViewTest, theRefusalAlertGoesWithItsWindow)
{
    ASSERT_TRUE(keyboard.registerHotKey({kKeyK, Flags::Command | Flags::Option}, [] {}, nullptr));
    QWidget window;
    auto* view = new Quillet::ShortcutView(validator(), &window);
    window.show();
    QPushButton* button = view->recorder()->button();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // A QPointer turns null when the alert is deleted, so the check after closing cannot touch a
    // dead object.
    QPointer<QMessageBox> alert = view->recorder()->refusalAlert();
    ASSERT_TRUE(alert);
    // Without a visible alert at this point, the check at the end would pass without proving
    // anything.
    ASSERT_TRUE(alert->isVisible());
    window.close();
    QCoreApplication::processEvents();
    // Either end is accepted: the alert may have been deleted or merely hidden.
    EXPECT_FALSE(alert && alert->isVisible());
    // Closing the window also has to stop the recording, or the recorder would go on waiting for
    // keys nobody can see it take.
    EXPECT_FALSE(view->recorder()->isRecording());
}
