/*
 * Maps expansion sounds to the texts stored as their preference values; changing a text makes
 * saved choices undecodable, and a value outside the enum gives a null QString.
 */
#include "SnippetExpansionSound.h"

namespace Quillet {

QString rawValue(SnippetExpansionSound sound)
{
    switch (sound) {
    case SnippetExpansionSound::custom: return QStringLiteral("Custom");
    case SnippetExpansionSound::magnet: return QStringLiteral("Magnet");
    case SnippetExpansionSound::brow: return QStringLiteral("Brow");
    case SnippetExpansionSound::fairy: return QStringLiteral("Fairy");
    case SnippetExpansionSound::siFi: return QStringLiteral("SiFi");
    case SnippetExpansionSound::tap: return QStringLiteral("Tap");
    }
    return {};
}

} // namespace Quillet
