/*
 * Turns the mirror's memory into two files and back: JSON for the identity, the cursor and the
 * export position, and a binary file for the merge clocks. load checks the JSON first and falls
 * back to fresh when a check fails; the clocks are read only after the JSON has passed for this
 * library. cursorObject and cursorFrom are two halves of one format and have to change together. A
 * state from fresh lives in memory until save is called, so its device id is lost if nothing saves
 * it.
 */
#include "MirrorSessionState.h"

#include "Platform/Paths.h"
#include "Platform/Store/MirrorFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace Quillet {

namespace {

constexpr qint64 maxStateBytes = 64LL * 1024 * 1024;
constexpr qint64 maxClocksBytes = 1024LL * 1024 * 1024;

std::optional<QByteArray> readSmall(const QString& path, qint64 maxBytes)
{
    // The size is checked before reading, so an oversized file is not pulled into memory; one of
    // exactly maxBytes still passes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    return file.readAll();
}

QJsonObject cursorObject(const Platform::MirrorCursor& cursor)
{
    // Positions go out as decimal strings, which keep all 64 bits; a JSON reader that uses doubles
    // is exact only up to 2^53.
    QJsonObject out;
    for (auto it = cursor.begin(); it != cursor.end(); ++it)
        out.insert(it.key(), QString::number(it.value()));
    return out;
}

std::optional<Platform::MirrorCursor> cursorFrom(const QJsonObject& object)
{
    Platform::MirrorCursor cursor;
    // One bad entry rejects the whole cursor. "12" is accepted, while "-1", "12x" and a bare JSON
    // number (toString gives an empty string for it) are not. An empty object is a valid cursor
    // with nothing read.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const qint64 number = it.value().toString().toLongLong(&ok);
        if (!ok || number < 0 || !Platform::MirrorFolder::isDeviceId(it.key()))
            return std::nullopt;
        cursor.insert(it.key(), number);
    }
    return cursor;
}

} // namespace

MirrorSessionState MirrorSessionState::fresh(const QString& storeIdentifier)
{
    MirrorSessionState state;
    state.deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    state.storeIdentifier = storeIdentifier;
    return state;
}

MirrorSessionState MirrorSessionState::load(const QString& folder, const QString& storeIdentifier,
                                            QString* problem)
{
    const QString statePath = folder + u'/' + stateFileName();
    if (!QFile::exists(statePath))
        return fresh(storeIdentifier);
    const std::optional<QByteArray> bytes = readSmall(statePath, maxStateBytes);
    // An unreadable or malformed file becomes an empty object, so it meets the same checks below
    // as a file with fields missing.
    const QJsonObject json = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    MirrorSessionState state;
    state.deviceId = json.value(u"deviceId").toString();
    state.storeIdentifier = json.value(u"storeIdentifier").toString();
    state.folder = json.value(u"folder").toString();
    state.lastExportedNumber = json.value(u"lastExportedNumber").toString().toLongLong();
    state.needsFullExport = json.value(u"needsFullExport").toBool(true);
    const auto clock = Platform::MirrorClockTime::fromString(json.value(u"clock").toString());
    const auto cursor = cursorFrom(json.value(u"cursor").toObject());
    // A missing clock is fine, since save leaves out a null one; a clock that is present but does
    // not parse counts as damage.
    if (!Platform::MirrorFolder::isDeviceId(state.deviceId) || !cursor || (!clock && json.contains(u"clock"))) {
        if (problem)
            *problem = QCoreApplication::translate("Quillet::MirrorSession", "The sync state was damaged and is made again");
        return fresh(storeIdentifier);
    }
    // A library put in place of the one the state was made for (a restored copy) is a new
    // device: sharing the old id would have two devices write the same files.
    if (state.storeIdentifier != storeIdentifier)
        return fresh(storeIdentifier);
    state.cursor = *cursor;
    state.lastClock = clock.value_or(Platform::MirrorClockTime());
    // A missing clocks file takes the same path as one that does not decode: save writes the
    // clocks first, so a state file should have them beside it.
    const std::optional<QByteArray> clockBytes = readSmall(folder + u'/' + clocksFileName(), maxClocksBytes);
    Platform::StoreResult<Platform::MirrorClocks> clocks =
        clockBytes ? Platform::MirrorClocks::decode(*clockBytes)
                   : Platform::StoreResult<Platform::MirrorClocks>(Platform::StoreError{QStringLiteral("missing")});
    if (!clocks) {
        if (problem)
            *problem = QCoreApplication::translate("Quillet::MirrorSession", "The sync merge state was damaged and is made again");
        // Without the clocks nothing tells newer local values from older remote ones: the whole
        // library goes out again with new clocks, then everything is read again.
        state.cursor.clear();
        state.needsFullExport = true;
        return state;
    }
    state.clocks = std::move(clocks.value());
    return state;
}

Platform::StoreStatus MirrorSessionState::save(const QString& folder) const
{
    if (!Platform::Paths::ensurePrivateFolder(folder))
        return Platform::StoreError{QStringLiteral("cannot make the folder %1").arg(folder)};
    // A set status means failure, and then the state file is left as it was. Stopping between the
    // two writes leaves an older cursor beside newer clocks; the reverse order could leave a
    // cursor claiming changes whose clocks were never written.
    if (Platform::StoreStatus failed =
            Platform::writeFileAtomically(folder + u'/' + clocksFileName(), clocks.encode(), 0600))
        return failed;
    QJsonObject json{{QStringLiteral("deviceId"), deviceId},
                     {QStringLiteral("storeIdentifier"), storeIdentifier},
                     {QStringLiteral("folder"), this->folder},
                     {QStringLiteral("lastExportedNumber"), QString::number(lastExportedNumber)},
                     {QStringLiteral("needsFullExport"), needsFullExport},
                     {QStringLiteral("cursor"), cursorObject(cursor)}};
    if (!lastClock.isNull())
        json.insert(QStringLiteral("clock"), lastClock.toString());
    return Platform::writeFileAtomically(folder + u'/' + stateFileName(),
                                         QJsonDocument(json).toJson(QJsonDocument::Indented), 0600);
}

} // namespace Quillet
