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
// not finite. A stored text holds at most so many user-perceived characters:
// a longer one is cut, ending in "…", when it is read and when it is written,
// so that no session, however it was made, fills the memory or the time of a
// start or of a quit.
namespace DocumentJson {

// What a person writes on a frame: captions, film edge labels. Some pages of
// text, far more than any frame shows.
inline constexpr int maxWrittenText = 2000;
// Names, identifiers and file names: more than a file name may hold.
inline constexpr int maxShortText = 255;
// A session file larger than this is none Tavelo wrote: it is not read, and
// is set aside as unreadable. The largest real sessions (fifty photos and
// many saved styles, every caption full) stay far below it.
inline constexpr qint64 maxSessionBytes = 16 * 1024 * 1024;

// `text` cut to what a stored caption or label holds.
QString writtenText(const QString& text);
// `text` cut to what a stored name, identifier or file name holds.
QString shortText(const QString& text);

std::optional<Session> decodeSession(const QByteArray& json);
std::optional<QByteArray> encodeSession(const Session& session);

std::optional<FrameSettings> decodeSettings(const QJsonValue& value);
std::optional<QJsonObject> encodeSettings(const FrameSettings& settings);

// Canonical 36-character form (8-4-4-4-12 hex digits), either case.
std::optional<QUuid> parseUuid(const QString& text);
// Canonical upper-case form.
QString uuidString(const QUuid& id);

} // namespace DocumentJson
