/*
 * Pins the numbers, strings and titles behind the preference enumerations and option sets. Raw
 * values are what the settings store, so a change to one would alter the meaning of preferences
 * already saved. The enumerations are tested through fromRawValue, rawValue and allCases, the
 * option sets through their bit operations and member lists. Only the sort descriptors need a
 * settings controller; the rest works on plain values.
 */
#include "Quillet/Preferences/AbbreviationTriggerType.h"
#include "Quillet/Preferences/DelimiterKeys.h"
#include "Quillet/Preferences/PreviewWindowPosition.h"
#include "Quillet/Preferences/SearchScopes.h"
#include "Quillet/Preferences/SnippetExpansionSound.h"
#include "Quillet/Preferences/SnippetSortOption.h"
#include "Quillet/Values/SnippetType.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

using namespace Quillet;

// Decoding gives no value for a number between two cases or beyond the last one, instead of
// choosing a neighbour: 15 lies between cases of the sort option, and 60 lies above useCount with
// 50.
TEST(PreferenceEnumerations, decodeOnlyTheRawValuesOfTheirCases)
{
    EXPECT_EQ(fromRawValue<SnippetSortOption>(10), SnippetSortOption::creationDate);
    EXPECT_EQ(fromRawValue<SnippetSortOption>(15), std::nullopt);
    EXPECT_EQ(fromRawValue<SnippetSortOption>(60), std::nullopt);
    EXPECT_EQ(rawValue(SnippetSortOption::creationDate), 10);
    EXPECT_EQ(rawValue(SnippetSortOption::useCount), 50);

    EXPECT_EQ(fromRawValue<AbbreviationTriggerType>(0), std::nullopt);
    EXPECT_EQ(fromRawValue<AbbreviationTriggerType>(3), std::nullopt);
    EXPECT_EQ(rawValue(AbbreviationTriggerType::delimiterKey), 2);
    EXPECT_EQ(rawValue(AbbreviationTriggerType::lastSymbol), 1);

    EXPECT_EQ(fromRawValue<PreviewWindowPosition>(1), std::nullopt);
    EXPECT_EQ(fromRawValue<PreviewWindowPosition>(3), std::nullopt);
    EXPECT_EQ(rawValue(PreviewWindowPosition::centerOfScreen), 4);
    EXPECT_EQ(rawValue(PreviewWindowPosition::nextToCursor), 2);

    // The match is case-sensitive: "Magnet" is a sound, "magnet" is not.
    EXPECT_EQ(fromRawValue<SnippetExpansionSound>(QStringLiteral("magnet")), std::nullopt);
    EXPECT_EQ(fromRawValue<SnippetExpansionSound>(QStringLiteral("SiFi")), SnippetExpansionSound::siFi);
    QStringList sounds;
    for (auto sound : allCases<SnippetExpansionSound>())
        sounds << rawValue(sound);
    EXPECT_EQ(sounds.join(u','), QStringLiteral("Custom,Magnet,Brow,Fairy,SiFi,Tap"));

    EXPECT_EQ(fromRawValue<SnippetType>(8), SnippetType::code);
    EXPECT_EQ(fromRawValue<SnippetType>(3), std::nullopt);
}

TEST(PreferenceEnumerations, titlesAndSortAttributes)
{
    EXPECT_EQ(title(AbbreviationTriggerType::lastSymbol), QStringLiteral("Last symbol of an abbreviation"));
    EXPECT_EQ(title(AbbreviationTriggerType::delimiterKey), QStringLiteral("Delimiter symbol or key"));
    EXPECT_EQ(title(PreviewWindowPosition::nextToCursor), QStringLiteral("Next to the cursor"));
    EXPECT_EQ(title(PreviewWindowPosition::centerOfScreen), QStringLiteral("Center of screen"));
    // Both lists follow the order of allCases, so they can be read in pairs: "Type" sorts by
    // formatted and "Popularity" by useCount.
    QStringList titles, attributes;
    for (auto option : allCases<SnippetSortOption>()) {
        titles << title(option);
        attributes << attributeName(option);
    }
    EXPECT_EQ(titles.join(u','), QStringLiteral("Title,Creation Date,Modification Date,Abbreviation,Type,Popularity"));
    EXPECT_EQ(attributes.join(u','), QStringLiteral("title,creationDate,modifiedDate,abbreviation,formatted,useCount"));
}

// The direction is read from the settings at each call, so a descriptor list made earlier keeps
// its old direction and has to be fetched again after a change.
TEST(PreferenceEnumerations, sortDescriptorsFollowTheAscendingPreferenceAtEachCall)
{
    QuilletTest::SettingsFiles files;
    auto settings = files.makeController();
    EXPECT_EQ(sortDescriptors(SnippetSortOption::type, *settings),
              QList<Platform::SortDescriptor>({{QStringLiteral("formatted"), false}}));
    settings->setAscendingSnippetSortation(true);
    EXPECT_EQ(sortDescriptors(SnippetSortOption::type, *settings),
              QList<Platform::SortDescriptor>({{QStringLiteral("formatted"), true}}));
}

// The members are not in the order of their bits: text (4) comes before abbreviation (2). Only a
// single member has a name, so both the full set 7 and the empty set 0 give "n/a".
TEST(SearchScopes, membersNamesAndDescription)
{
    const auto members = SearchScopes::allMembers();
    EXPECT_EQ(members.front(), SearchScopes::title);
    EXPECT_EQ(members[1], SearchScopes::text);
    EXPECT_EQ(members.back(), SearchScopes::abbreviation);
    EXPECT_EQ((SearchScopes::title | SearchScopes::text | SearchScopes::abbreviation).rawValue, 7);
    EXPECT_EQ(SearchScopes::name(7), QStringLiteral("n/a"));
    EXPECT_EQ(SearchScopes::name(0), QStringLiteral("n/a"));
    EXPECT_EQ(SearchScopes::name(4), QStringLiteral("Text"));
    EXPECT_EQ(SearchScopes(2).description(), QStringLiteral("<SearchScopes: name = Abbreviation>"));
}

TEST(OptionSets, setOperationsWorkOnTheBits)
{
    // The set goes from 1 to 5 when text is added; adding it again reports false.
    SearchScopes scopes = SearchScopes::title;
    EXPECT_TRUE(scopes.insert(SearchScopes::text));
    EXPECT_FALSE(scopes.insert(SearchScopes::text));
    // All bits asked for must be present: 5 contains 5, but not 3, because bit 2 is missing.
    EXPECT_TRUE(scopes.contains(SearchScopes(5)));
    EXPECT_FALSE(scopes.contains(SearchScopes(3)));
    // Only the shared bits are removed and returned: 6 and 5 share 4, so text comes back and 1
    // remains. With nothing in common the result is empty.
    EXPECT_EQ(scopes.remove(SearchScopes(6)), SearchScopes::text);
    EXPECT_EQ(scopes.remove(SearchScopes::abbreviation), std::nullopt);
    EXPECT_EQ(scopes, SearchScopes::title);
    EXPECT_EQ((SearchScopes(7) ^ SearchScopes(5)).rawValue, 2);
    EXPECT_EQ(SearchScopes(7).subtracting(SearchScopes(1)).rawValue, 6);
    EXPECT_EQ((SearchScopes(6) & SearchScopes(3)).rawValue, 2);
    EXPECT_LT(SearchScopes(-1), SearchScopes(0));
    EXPECT_EQ(qHash(DelimiterKeys(5)), qHash(DelimiterKeys(5)));
}

TEST(DelimiterKeys, keyStringsAndTitles)
{
    const auto members = DelimiterKeys::allMembers();
    // The keys take the bits 0 to 30, one each, so the last is 2 to the power of 30.
    ASSERT_EQ(members.size(), 31u);
    EXPECT_EQ(members.front().rawValue, 1);
    EXPECT_EQ(members.back().rawValue, 1073741824);

    // Stands for whatever is not exactly one known key: several bits, no bit, the first bit above
    // the keys, and the smallest qint64, which has only its sign bit set.
    const QString unknown(QChar(0xF8FF));
    const std::pair<qint64, QString> keyStrings[] = {
        {1, QStringLiteral(" ")},      {2, QStringLiteral("\t")},    {4, QStringLiteral("\r")},
        {512, QStringLiteral("\"")},   {2097152, QStringLiteral(">")}, {1073741824, QStringLiteral("\\")},
        {3, unknown},                  {0, unknown},                 {qint64(1) << 31, unknown},
        {std::numeric_limits<qint64>::min(), unknown},
    };
    for (const auto& [raw, expected] : keyStrings)
        EXPECT_EQ(DelimiterKeys::keyString(raw), expected) << raw;

    // Keys without a visible character get a word as their title, while "!" is its own title.
    EXPECT_EQ(DelimiterKeys::title(1), QStringLiteral("Space"));
    EXPECT_EQ(DelimiterKeys::title(2), QStringLiteral("Tab"));
    EXPECT_EQ(DelimiterKeys::title(4), QStringLiteral("Return"));
    EXPECT_EQ(DelimiterKeys::title(8), QStringLiteral("!"));
    EXPECT_EQ(DelimiterKeys::title(3), unknown);
}
