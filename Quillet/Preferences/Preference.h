/*
 * Describes typed preferences and converts their values to and from a defaults store. A Preference
 * holds only the key, default and store choice, while the PreferenceCodec chosen by its type makes
 * the matching typed call. The primary codec template has no definition, so a type without a
 * specialization fails to compile when its codec is used. Enumerations and bit sets share one
 * constrained specialization each, so a new one usually needs no codec of its own.
 */
#pragma once

#include "Quillet/Values/EnumCases.h"
#include "Quillet/Values/OptionSet.h"

#include "Platform/Defaults.h"
#include "Platform/Log.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace Quillet {

// SettingsController resolves this to an actual store, and group becomes the standard store when
// no group store was given.
enum class DefaultsStore { standard, group };

// One preference: its defaults key (part of the stored format), its default and its store.
template <typename T>
struct Preference {
    // Renaming a key makes values saved under the old name unreachable, and the preference then
    // reads as its default.
    QString key;
    // Returned when the codec reads nothing; reading does not write it to the store.
    T defaultValue;
    DefaultsStore store = DefaultsStore::standard;
};

// How a value of type T is read from and written to a defaults store. A read gives nothing
// for a missing or undecodable value.
template <typename T>
struct PreferenceCodec;

template <>
struct PreferenceCodec<bool> {
    static std::optional<bool> read(const Platform::Defaults& d, const QString& key) { return d.boolValue(key); }
    static void write(Platform::Defaults& d, const QString& key, bool value) { d.setBool(key, value); }
};

template <>
struct PreferenceCodec<qint64> {
    static std::optional<qint64> read(const Platform::Defaults& d, const QString& key) { return d.integerValue(key); }
    static void write(Platform::Defaults& d, const QString& key, qint64 value) { d.setInteger(key, value); }
};

template <>
struct PreferenceCodec<double> {
    static std::optional<double> read(const Platform::Defaults& d, const QString& key) { return d.doubleValue(key); }
    static void write(Platform::Defaults& d, const QString& key, double value) { d.setDouble(key, value); }
};

template <>
struct PreferenceCodec<QString> {
    static std::optional<QString> read(const Platform::Defaults& d, const QString& key) { return d.stringValue(key); }
    static void write(Platform::Defaults& d, const QString& key, const QString& value) { d.setString(key, value); }
};

// An optional text: nil removes the key.
template <>
struct PreferenceCodec<std::optional<QString>> {
    // T is itself an optional here: the outer level belongs to the codec's read contract, the
    // inner one is the preference's value.
    static std::optional<std::optional<QString>> read(const Platform::Defaults& d, const QString& key)
    {
        const auto text = d.stringValue(key);
        return text ? std::optional(std::optional(*text)) : std::nullopt;
    }
    static void write(Platform::Defaults& d, const QString& key, const std::optional<QString>& value)
    {
        if (value)
            d.setString(key, *value);
        else
            d.remove(key);
    }
};

template <>
struct PreferenceCodec<QStringList> {
    static std::optional<QStringList> read(const Platform::Defaults& d, const QString& key)
    {
        QString error;
        auto list = d.stringListValue(key, &error);
        // A failed read that comes with error text is logged; one without error text passes
        // silently. Both return nothing, so the caller uses the default.
        if (!list && !error.isEmpty())
            Platform::Log::write(QStringLiteral("ERROR #4JF47guff: ") + error);
        return list;
    }
    static void write(Platform::Defaults& d, const QString& key, const QStringList& value)
    {
        d.setStringList(key, value);
    }
};

template <>
struct PreferenceCodec<QDateTime> {
    static std::optional<QDateTime> read(const Platform::Defaults& d, const QString& key) { return d.dateValue(key); }
    static void write(Platform::Defaults& d, const QString& key, const QDateTime& value) { d.setDate(key, value); }
};

// Enumerations store their raw value; a value no case has does not decode.
template <typename E>
    requires std::is_enum_v<E>
struct PreferenceCodec<E> {
    using Raw = decltype(rawValue(std::declval<E>()));
    // For PreviewWindowPosition, whose cases are 2 and 4, a stored 3 yields nothing and the caller
    // falls back to its default.
    static std::optional<E> read(const Platform::Defaults& d, const QString& key)
    {
        const auto raw = PreferenceCodec<Raw>::read(d, key);
        return raw ? fromRawValue<E>(*raw) : std::nullopt;
    }
    static void write(Platform::Defaults& d, const QString& key, E value)
    {
        // Raw selects the stored form: SnippetExpansionSound::magnet has a text raw value, so it
        // is written with setString as "Magnet".
        PreferenceCodec<Raw>::write(d, key, rawValue(value));
    }
};

// Bit sets store their raw integer; every integer is a value.
template <typename S>
    requires std::is_base_of_v<OptionSet<S>, S>
struct PreferenceCodec<S> {
    static std::optional<S> read(const Platform::Defaults& d, const QString& key)
    {
        const auto raw = d.integerValue(key);
        return raw ? std::optional(S(*raw)) : std::nullopt;
    }
    static void write(Platform::Defaults& d, const QString& key, S value) { d.setInteger(key, value.rawValue); }
};

} // namespace Quillet
