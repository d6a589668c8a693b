// Random text through the macro search and both modes of processMacros: no crash, no hang,
// and every range reported lies inside its text.
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroTextAttachment.h"

#include "FuzzApplication.h"

#include <cstdint>
#include <cstdlib>

using namespace Quillet;

namespace {

// Unlike assert, this also stops a build with NDEBUG, and the abort makes the fuzzer keep the
// input.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkInside(const TextRange& range, qsizetype length)
{
    check(range.location >= 0 && range.length >= 0 && range.end() <= length);
}

// Made on the first call, which comes from the first input and so after the application exists.
// All inputs share it; the fixed locale and time zone keep runs repeatable on any machine.
JtSnippetMacroInterpreter& interpreter()
{
    static JtSnippetMacroInterpreter instance(JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, nullptr});
    return instance;
}

// The position is the bit number in the first input byte, so a new order would change what stored
// inputs mean.
const QList<MacroType> allTypes{MacroType::textField, MacroType::options, MacroType::date, MacroType::snippet,
                                MacroType::clipboard, MacroType::cursor,  MacroType::key};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    makeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the types to skip; the rest is the text.
    QList<MacroType> skipped;
    // A first byte of 0x05 has bits 0 and 2 set and skips textField and date; 0x85 skips the same
    // two and also sets ignoreDatePicker through the top bit.
    for (int bit = 0; bit < 7; ++bit) {
        if (data[0] & (1 << bit))
            skipped.append(allTypes[bit]);
    }
    const bool ignoreDatePicker = data[0] & 0x80;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    for (const FoundMacro& macro : interpreter().findMacros(text))
        checkInside(macro.range, text.size());
    interpreter().macroStrings(text);

    Platform::AttributedString expanded(text);
    const MacroProcessingResult result = interpreter().processMacros(expanded, std::nullopt, false, skipped, ignoreDatePicker);
    // processMacros changes the text in place, so the key ranges are held against the length after
    // expansion.
    const qsizetype length = expanded.length();
    if (result.cursorRange)
        check(result.cursorRange->location >= 0 && result.cursorRange->location <= text.size());
    // The three lists run in parallel, one entry per special key. A combination may be empty, but
    // one that is set must be known.
    check(result.rangeOfSpecialKeys.size() == result.specialKeyTypes.size());
    check(result.combiKeys.size() == result.specialKeyTypes.size());
    for (const TextRange& range : result.rangeOfSpecialKeys)
        checkInside(range, length);
    for (const auto& combination : result.combiKeys)
        check(!combination || combination->isKnown());

    // A fresh copy, since the first pass has already rewritten the other one.
    Platform::AttributedString tokens(text);
    interpreter().processMacros(tokens, std::nullopt, true, skipped, false);
    // Turning the tokens back gives the text that went in.
    check(MacroTextAttachment::macroText(tokens).string() == Platform::AttributedString(text).string());
    return 0;
}
