#pragma once

#include "document/FrameSettings.h"
#include "document/Session.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// The one JSON form of the document. Reading is all or nothing: any missing
// required key, wrong type, unknown enumeration case or malformed UUID fails
// the whole document. Writing fails (and produces nothing) when a number is
// not finite.
namespace DocumentJson {

std::optional<Session> decodeSession(const QByteArray& json);
std::optional<QByteArray> encodeSession(const Session& session);

std::optional<FrameSettings> decodeSettings(const QJsonValue& value);
std::optional<QJsonObject> encodeSettings(const FrameSettings& settings);

// Canonical 36-character form (8-4-4-4-12 hex digits), either case.
std::optional<QUuid> parseUuid(const QString& text);
// Canonical upper-case form.
QString uuidString(const QUuid& id);

} // namespace DocumentJson
