#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace Quillet {

class MacroSnippet;

// The macros of one type that share a label across the library.
struct LabeledMacro {
    QString label;
    // The first macro string met with this label; it stands for them all.
    QString macroString;
    int numberOfMacrosWithSameLabel = 0;
    QSet<MacroSnippet*> snippets;

    friend bool operator==(const LabeledMacro& a, const LabeledMacro& b)
    {
        return a.macroString == b.macroString;
    }
    friend bool operator<(const LabeledMacro& a, const LabeledMacro& b) { return a.label < b.label; }
};

inline size_t qHash(const LabeledMacro& macro, size_t seed = 0)
{
    return qHash(macro.macroString, seed);
}

} // namespace Quillet
