/*
 * Checks a stored key combination and writes it as shortcut text. Both methods go through one
 * table from stored key codes to Qt keys; text() first asks isKnown(), then translates four of the
 * modifier bits and leaves the spelling to QKeySequence.
 */
#include "KeyCombination.h"

#include <QKeySequence>

#include <utility>

namespace Quillet {

namespace {

constexpr qint64 capsLockFlag = 1 << 16;
constexpr qint64 shiftFlag = 1 << 17;
constexpr qint64 controlFlag = 1 << 18;
constexpr qint64 optionFlag = 1 << 19;
constexpr qint64 commandFlag = 1 << 20;
constexpr qint64 numericPadFlag = 1 << 21;
constexpr qint64 helpFlag = 1 << 22;
constexpr qint64 functionFlag = 1 << 23;
// Flags are tested against the complement of this mask: (1 << 20) | 1 leaves 1 and is refused. The
// complement is 64 bits wide, so stray high bits and negative values are refused as well. A flag
// missing here makes isKnown() turn the combination down.
constexpr qint64 knownFlags =
    capsLockFlag | shiftFlag | controlFlag | optionFlag | commandFlag | numericPadFlag | helpFlag | functionFlag;

// The stored virtual key codes (the ANSI layout) and the keys they name. Layout-aware names
// come with the input layer; until then letters follow the ANSI positions.
constexpr std::pair<int, int> keys[] = {
    {0x00, Qt::Key_A},        {0x01, Qt::Key_S},          {0x02, Qt::Key_D},
    {0x03, Qt::Key_F},        {0x04, Qt::Key_H},          {0x05, Qt::Key_G},
    {0x06, Qt::Key_Z},        {0x07, Qt::Key_X},          {0x08, Qt::Key_C},
    {0x09, Qt::Key_V},        {0x0A, Qt::Key_section},    {0x0B, Qt::Key_B},
    {0x0C, Qt::Key_Q},        {0x0D, Qt::Key_W},          {0x0E, Qt::Key_E},
    {0x0F, Qt::Key_R},        {0x10, Qt::Key_Y},          {0x11, Qt::Key_T},
    {0x12, Qt::Key_1},        {0x13, Qt::Key_2},          {0x14, Qt::Key_3},
    {0x15, Qt::Key_4},        {0x16, Qt::Key_6},          {0x17, Qt::Key_5},
    {0x18, Qt::Key_Equal},    {0x19, Qt::Key_9},          {0x1A, Qt::Key_7},
    {0x1B, Qt::Key_Minus},    {0x1C, Qt::Key_8},          {0x1D, Qt::Key_0},
    {0x1E, Qt::Key_BracketRight}, {0x1F, Qt::Key_O},      {0x20, Qt::Key_U},
    {0x21, Qt::Key_BracketLeft}, {0x22, Qt::Key_I},       {0x23, Qt::Key_P},
    {0x24, Qt::Key_Return},   {0x25, Qt::Key_L},          {0x26, Qt::Key_J},
    {0x27, Qt::Key_Apostrophe}, {0x28, Qt::Key_K},        {0x29, Qt::Key_Semicolon},
    {0x2A, Qt::Key_Backslash}, {0x2B, Qt::Key_Comma},     {0x2C, Qt::Key_Slash},
    {0x2D, Qt::Key_N},        {0x2E, Qt::Key_M},          {0x2F, Qt::Key_Period},
    {0x30, Qt::Key_Tab},      {0x31, Qt::Key_Space},      {0x32, Qt::Key_QuoteLeft},
    {0x33, Qt::Key_Backspace}, {0x35, Qt::Key_Escape},    {0x40, Qt::Key_F17},
    {0x41, Qt::Key_Period},   {0x43, Qt::Key_Asterisk},   {0x45, Qt::Key_Plus},
    {0x47, Qt::Key_Clear},    {0x48, Qt::Key_VolumeUp},   {0x49, Qt::Key_VolumeDown},
    {0x4A, Qt::Key_VolumeMute}, {0x4B, Qt::Key_Slash},    {0x4C, Qt::Key_Enter},
    {0x4E, Qt::Key_Minus},    {0x4F, Qt::Key_F18},        {0x50, Qt::Key_F19},
    {0x51, Qt::Key_Equal},    {0x52, Qt::Key_0},          {0x53, Qt::Key_1},
    {0x54, Qt::Key_2},        {0x55, Qt::Key_3},          {0x56, Qt::Key_4},
    {0x57, Qt::Key_5},        {0x58, Qt::Key_6},          {0x59, Qt::Key_7},
    {0x5A, Qt::Key_F20},      {0x5B, Qt::Key_8},          {0x5C, Qt::Key_9},
    {0x60, Qt::Key_F5},       {0x61, Qt::Key_F6},         {0x62, Qt::Key_F7},
    {0x63, Qt::Key_F3},       {0x64, Qt::Key_F8},         {0x65, Qt::Key_F9},
    {0x67, Qt::Key_F11},      {0x69, Qt::Key_F13},        {0x6A, Qt::Key_F16},
    {0x6B, Qt::Key_F14},      {0x6D, Qt::Key_F10},        {0x6F, Qt::Key_F12},
    {0x71, Qt::Key_F15},      {0x72, Qt::Key_Help},       {0x73, Qt::Key_Home},
    {0x74, Qt::Key_PageUp},   {0x75, Qt::Key_Delete},     {0x76, Qt::Key_F4},
    {0x77, Qt::Key_End},      {0x78, Qt::Key_F2},         {0x79, Qt::Key_PageDown},
    {0x7A, Qt::Key_F1},       {0x7B, Qt::Key_Left},       {0x7C, Qt::Key_Right},
    {0x7D, Qt::Key_Down},     {0x7E, Qt::Key_Up},
};

// Returns 0 when no entry matches, which is free as a marker because no entry maps to key 0. Code
// 0 itself is valid and gives A, so test the result, not the code. Codes may share a key, as 0x2F
// and 0x41 both give Period, so the table cannot be read backwards without ambiguity.
int qtKey(qint64 code)
{
    for (const auto& [stored, key] : keys) {
        // The stored int is widened for the comparison, so 0x100000008 is not mistaken for 0x08.
        if (stored == code)
            return key;
    }
    return 0;
}

} // namespace

bool KeyCombination::isKnown() const
{
    return qtKey(code) != 0 && (modFlags & ~knownFlags) == 0;
}

QString KeyCombination::text() const
{
    if (!isKnown())
        return {};
    Qt::KeyboardModifiers modifiers;
    // The caps lock, numeric pad, help and function bits pass isKnown() but have no part in the
    // text: code 0x7B with 1 << 23 is written as the plain Left key.
    if (modFlags & commandFlag)
        modifiers |= Qt::ControlModifier;
    if (modFlags & controlFlag)
        modifiers |= Qt::MetaModifier;
    if (modFlags & optionFlag)
        modifiers |= Qt::AltModifier;
    if (modFlags & shiftFlag)
        modifiers |= Qt::ShiftModifier;
    // Code 0x08 with modFlags 1179648, which is (1 << 20) | (1 << 17), arrives here as
    // ControlModifier, ShiftModifier and Key_C. NativeText spells it the platform's way, so the
    // string suits display rather than storage.
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(qtKey(code)))).toString(QKeySequence::NativeText);
}

} // namespace Quillet
