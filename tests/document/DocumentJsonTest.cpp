/*
 * Tests DocumentJson's encoding and decoding of a Session. Most tests encode a known session,
 * reshape the JSON with edit() or by replacing placeholder text in the bytes, and decode it again.
 * That way the decoder also meets files its own encoder would never write. A rejected file decodes
 * to an empty optional, never to part of a session, and encoding gives empty when a number cannot
 * be written. The last three tests pin down how stored texts are cleaned of breaks and control
 * characters and cut to a limit counted in whole characters.
 */
#include "document/DocumentJson.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <limits>

namespace {

const char* const photoId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

PhotoItem samplePhoto()
{
    PhotoItem p;
    // parseUuid returns an optional, and this id is known to parse.
    p.id = *DocumentJson::parseUuid(QString::fromLatin1(photoId));
    p.file = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E.jpg");
    p.name = QStringLiteral("DSC_0001");
    p.width = 6000;
    p.height = 4000;
    return p;
}

// Every optional field present, with values that survive only an exact round trip.
FrameSettings everyOptionalField()
{
    // Each value would show any loss: a scale with 16 digits, 1e-17, a negative film number, a
    // label with surrounding spaces, and an empty bottom label that is present rather than absent.
    // Layer 4's text also carries quotes, a newline and non-Latin letters.
    FrameSettings s;
    s.preset = CanvasPreset::custom;
    s.customWidth = 16;
    s.customHeight = 9;
    s.scale = 0.7312345678901234;
    s.x = -0.1;
    s.y = 1e-17;
    s.lockX = true;
    s.background = Backdrop::image;
    s.color = Ink{0.1, 0.2, 0.3};
    s.backgroundFile = QStringLiteral("bg.heic");
    s.style = FrameStyle::film;
    s.border = 0;
    FilmOptions film;
    film.stock = QStringLiteral("我的胶卷");
    film.format = FilmFormat::medium67;
    film.light = true;
    film.number = -3;
    film.topLabel = QStringLiteral("  top ");
    film.bottomLabel = QString();
    s.film = film;
    s.templateID = QStringLiteral("preset-0F8FAD5B-D9CB-469F-A165-70867728950E");
    s.handwritingFile = QStringLiteral("handwriting-x.png");
    s.handwritingAspect = 3.25;
    s.handwritingX = 0.4;
    s.handwritingY = 0.95;
    s.handwritingWidth = 0.3;
    s.layers[3].imageFile = QStringLiteral("logo.png");
    s.layers[3].imageAspect = 0.5;
    s.layers[4].rotation = 90;
    s.layers[4].fontStyle = QStringLiteral("serif");
    s.layers[4].text = QStringLiteral("题记 \"quoted\" \n line");
    return s;
}

QJsonObject sessionObject()
{
    // Session's members in order: photos, selected photo id, saved presets, last style.
    const Session session{{samplePhoto()}, std::nullopt, {}, std::nullopt};
    // Encoding returns an optional; this session holds nothing that makes it fail.
    return QJsonDocument::fromJson(*DocumentJson::encodeSession(session)).object();
}

QByteArray bytes(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Edits a nested object in place: path of keys (or array indices as numbers in text).
void edit(QJsonObject& root, const QStringList& path, const std::function<void(QJsonObject&)>& change)
{
    // QJson values are copies, so a nested object cannot be changed in place. The lambda descends
    // to the end of the path, applies change there, and rebuilds each enclosing array or object on
    // the way back. A segment that reads as an integer indexes an array: {"photos", "0",
    // "settings"} reaches root["photos"][0]["settings"], and an empty path changes root itself.
    std::function<QJsonValue(QJsonValue, int)> rebuild = [&](QJsonValue value, int depth) -> QJsonValue {
        if (depth == path.size()) {
            QJsonObject o = value.toObject();
            change(o);
            return o;
        }
        bool isIndex = false;
        const int index = path[depth].toInt(&isIndex);
        if (isIndex) {
            QJsonArray a = value.toArray();
            a[index] = rebuild(a[index], depth + 1);
            return a;
        }
        QJsonObject o = value.toObject();
        o[path[depth]] = rebuild(o[path[depth]], depth + 1);
        return o;
    };
    root = rebuild(root, 0).toObject();
}

// `text` as the contents of a JSON string, every code unit escaped, so that
// a file holds what no encoder writes: halves of surrogate pairs.
QByteArray escaped(const QString& text)
{
    QByteArray json;
    json.reserve(text.size() * 6);
    for (const QChar c : text)
        json += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return json;
}

// `count` control characters that are not breaks: C0, DEL and C1 in turn.
QString controls(qsizetype count)
{
    // Cycles through the four values, so count 5 gives 0x01, 0x1B, 0x7F, 0x9F, 0x01. None of them
    // is a break, so the later tests expect them dropped rather than turned into spaces.
    static const char16_t each[] = {0x01, 0x1B, 0x7F, 0x9F};
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        text[i] = QChar(each[i % std::size(each)]);
    return text;
}

} // namespace

TEST(DocumentJson, DecodeFailsAsAWhole)
{
    struct Case {
        const char* name;
        QStringList path;
        std::function<void(QJsonObject&)> change;
    };
    const Case cases[] = {
        {"required key missing", {}, [](QJsonObject& o) { o.remove("presets"); }},
        {"required key null", {"photos", "0"}, [](QJsonObject& o) { o["name"] = QJsonValue::Null; }},
        {"string where a number is required", {"photos", "0"}, [](QJsonObject& o) { o["width"] = "6000"; }},
        {"bool where a number is required", {"photos", "0", "settings"}, [](QJsonObject& o) { o["scale"] = true; }},
        {"number where a bool is required", {"photos", "0", "settings"}, [](QJsonObject& o) { o["lockX"] = 0; }},
        {"integer with a fraction", {"photos", "0", "settings", "film"}, [](QJsonObject& o) { o["number"] = 3.5; }},
        {"integer out of range", {"photos", "0", "settings", "film"}, [](QJsonObject& o) { o["number"] = 1e12; }},
        {"string date", {"presets", "0"}, [](QJsonObject& o) { o["lastUsed"] = "2024-05-01"; }},
        {"enumeration with a capital", {"photos", "0", "settings"}, [](QJsonObject& o) { o["preset"] = "Square"; }},
        {"unknown film format", {"photos", "0", "settings", "film"}, [](QJsonObject& o) { o["format"] = "120"; }},
        {"malformed UUID", {"photos", "0"}, [](QJsonObject& o) { o["id"] = "not-a-uuid"; }},
        {"UUID in braces", {"photos", "0"}, [](QJsonObject& o) { o["id"] = QStringLiteral("{%1}").arg(photoId); }},
        {"UUID without hyphens", {"photos", "0"}, [](QJsonObject& o) { o["id"] = "0F8FAD5BD9CB469FA16570867728950E"; }},
        {"one layer without its ink", {"photos", "0", "settings", "layers", "6"}, [](QJsonObject& o) { o.remove("ink"); }},
        {"settings without layers", {"photos", "0", "settings"}, [](QJsonObject& o) { o.remove("layers"); }},
        {"ink component as text", {"photos", "0", "settings", "color"}, [](QJsonObject& o) { o["g"] = "1"; }},
        {"photos not an array", {}, [](QJsonObject& o) { o["photos"] = QJsonObject(); }},
    };

    // A document that has every place these cases touch, valid as it stands.
    Session base{{samplePhoto()}, std::nullopt, {}, std::nullopt};
    // A film object and a preset with a numeric lastUsed give the film and presets paths something
    // to break.
    base.photos[0].settings.film = FilmOptions{};
    base.presets.append(SavedPreset{QUuid::createUuid(), QStringLiteral("Mine"), FrameSettings{}, 12.5});
    const QJsonObject valid = QJsonDocument::fromJson(*DocumentJson::encodeSession(base)).object();
    // The untouched document must decode, so each failure below comes from its single edit.
    ASSERT_TRUE(DocumentJson::decodeSession(bytes(valid)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes one value of a valid document, and the whole decode must fail, not
        // just the touched photo or preset.
        QJsonObject broken = valid;
        edit(broken, c.path, c.change);
        EXPECT_FALSE(DocumentJson::decodeSession(bytes(broken)));
    }
}

TEST(DocumentJson, DecodeRejectsNonDocuments)
{
    // Refused inputs: empty input, a JSON array, a truncated object, the first bytes of a PNG
    // file, and JSON null.
    for (const QByteArray& text : {QByteArray(), QByteArray("[]"), QByteArray("{\"photos\":[],"),
                                   QByteArray("\x89PNG\r\n"), QByteArray("null")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(DocumentJson::decodeSession(text));
    }
}

TEST(DocumentJson, OptionalKeysMayBeMissingOrNull)
{
    QJsonObject o = sessionObject();
    // For optional keys, absent and null are read the same way.
    o.remove("selected");
    EXPECT_FALSE(DocumentJson::decodeSession(bytes(o))->selected);
    o["selected"] = QJsonValue::Null;
    EXPECT_FALSE(DocumentJson::decodeSession(bytes(o))->selected);

    edit(o, {"photos", "0", "settings"}, [](QJsonObject& s) {
        s["film"] = QJsonValue::Null;
        s["templateID"] = QJsonValue::Null;
    });
    const auto session = DocumentJson::decodeSession(bytes(o));
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->photos[0].settings.film);
    EXPECT_FALSE(session->photos[0].settings.templateID);
}

TEST(DocumentJson, FilmWithoutFormatStaysWithoutFormat)
{
    QJsonObject o = sessionObject();
    edit(o, {"photos", "0", "settings"}, [](QJsonObject& s) {
        // A film object written without format, topLabel or bottomLabel.
        s["film"] = QJsonObject{{"stock", "Ilford HP5 Plus 400"}, {"perforations", false},
                                {"light", false}, {"showsNumber", true}, {"number", 3}};
    });
    const auto session = DocumentJson::decodeSession(bytes(o));
    ASSERT_TRUE(session);
    const FilmOptions film = *session->photos[0].settings.film;
    EXPECT_FALSE(film.format);
    EXPECT_EQ(film.number, 3);
    // Re-encoding leaves absent optionals out instead of writing them as null.
    const QJsonObject written = QJsonDocument::fromJson(*DocumentJson::encodeSession(*session)).object();
    const QJsonObject writtenFilm = written["photos"][0]["settings"]["film"].toObject();
    EXPECT_FALSE(writtenFilm.contains("format"));
    EXPECT_FALSE(writtenFilm.contains("topLabel"));
}

TEST(DocumentJson, DefaultSettingsWriteSixteenKeys)
{
    // Default settings leave out the seven optional keys listed below, and each layer leaves out
    // its own optional keys.
    const QJsonObject o = *DocumentJson::encodeSettings(FrameSettings{});
    EXPECT_EQ(o.size(), 16);
    EXPECT_EQ(o["templateID"].toString(), QStringLiteral("plain"));
    for (const char* absent : {"backgroundFile", "film", "handwritingFile", "handwritingAspect",
                               "handwritingX", "handwritingY", "handwritingWidth"})
        EXPECT_FALSE(o.contains(QLatin1String(absent))) << absent;
    const QJsonObject layer = o["layers"][0].toObject();
    EXPECT_EQ(layer.size(), 7); // id, text, visible, x, y, size, ink
}

TEST(DocumentJson, UuidsAreWrittenUpperCaseAndReadInEitherCase)
{
    Session s{{samplePhoto()}, samplePhoto().id, {}, std::nullopt};
    const QByteArray json = *DocumentJson::encodeSession(s);
    EXPECT_TRUE(json.contains(photoId));
    // QByteArray::replace changes every occurrence, so the photo id, the file name built from it
    // and the selected id all become lower case.
    const QByteArray lower = QByteArray(json).replace(photoId, QByteArray(photoId).toLower());
    const auto read = DocumentJson::decodeSession(lower);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->photos[0].id, s.photos[0].id);
    EXPECT_EQ(read->selected, s.selected);
}

TEST(DocumentJson, UnknownKeysAreIgnoredAndDropped)
{
    QJsonObject o = sessionObject();
    // Unknown keys at the top level and inside a layer do not make decoding fail, and they are not
    // written back.
    o["future"] = 1;
    edit(o, {"photos", "0", "settings", "layers", "0"}, [](QJsonObject& l) { l["shadow"] = true; });
    const auto session = DocumentJson::decodeSession(bytes(o));
    ASSERT_TRUE(session);
    const QByteArray written = *DocumentJson::encodeSession(*session);
    EXPECT_FALSE(written.contains("future"));
    EXPECT_FALSE(written.contains("shadow"));
}

TEST(DocumentJson, RoundTripKeepsEveryField)
{
    Session s;
    PhotoItem a = samplePhoto();
    a.settings = everyOptionalField();
    PhotoItem b = samplePhoto();
    b.id = QUuid::createUuid();
    b.name = QStringLiteral("Été à Paris / 夏");
    b.width = 4000.5;
    s.photos = {a, b};
    s.selected = b.id;
    // A lastUsed with six decimal places tests number precision, and a preset that was never used
    // keeps lastUsed absent.
    s.presets = {SavedPreset{QUuid::createUuid(), QStringLiteral("Mine"), everyOptionalField(), 786000000.123456},
                 SavedPreset{QUuid::createUuid(), QStringLiteral("Never used"), FrameSettings{}, std::nullopt}};
    s.lastStyle = everyOptionalField();

    const auto json = DocumentJson::encodeSession(s);
    ASSERT_TRUE(json);
    EXPECT_FALSE(json->contains('\n')); // compact
    const auto read = DocumentJson::decodeSession(*json);
    ASSERT_TRUE(read);
    expectSameSession(s, *read);
}

TEST(DocumentJson, NonFiniteNumbersCannotBeWritten)
{
    // NaN or infinity in a layer size, or in a preset's lastUsed, makes encodeSession return
    // empty, since JSON has no form for either.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Session s{{samplePhoto()}, std::nullopt, {}, std::nullopt};
        s.photos[0].settings.layers[5].size = bad;
        EXPECT_FALSE(DocumentJson::encodeSession(s));
        Session t;
        t.presets.append(SavedPreset{QUuid::createUuid(), QStringLiteral("x"), FrameSettings{}, bad});
        EXPECT_FALSE(DocumentJson::encodeSession(t));
    }
}

// A stored text holds a bounded number of characters, whatever wrote the
// file: longer ones are cut when read and when written, between characters
// (never inside an accented letter), ending in "…"; one of exactly the
// limit stays whole.
TEST(DocumentJson, StoredTextsAreCutBetweenCharactersWhenReadAndWritten)
{
    using Text = std::function<QString&(Session&)>;
    // Each row names a text field, gives its limit and returns a reference into the session, so
    // one loop can set and read any of them.
    const struct {
        const char* field;
        int limit;
        Text text;
    } fields[] = {
        {"caption", DocumentJson::maxWrittenText,
         [](Session& s) -> QString& { return s.photos[0].settings.layers[LayerIndex::title].text; }},
        {"film edge label", DocumentJson::maxWrittenText,
         [](Session& s) -> QString& { return *s.photos[0].settings.film->topLabel; }},
        {"photo name", DocumentJson::maxShortText, [](Session& s) -> QString& { return s.photos[0].name; }},
        {"photo file", DocumentJson::maxShortText, [](Session& s) -> QString& { return s.photos[0].file; }},
        {"saved style name", DocumentJson::maxShortText, [](Session& s) -> QString& { return s.presets[0].name; }},
        {"font style", DocumentJson::maxShortText,
         [](Session& s) -> QString& { return *s.presets[0].settings.layers[LayerIndex::caption].fontStyle; }},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        // The film with an empty top label and the preset's layer font style are made present, so
        // accessors that dereference them have a target.
        Session session{{samplePhoto()}, std::nullopt, {SavedPreset{QUuid::createUuid(), QStringLiteral("p"), {}, {}}}, {}};
        session.photos[0].settings.film = FilmOptions{};
        session.photos[0].settings.film->topLabel = QString();
        session.presets[0].settings.layers[LayerIndex::caption].fontStyle = QString();
        // The last character kept is an "e" with its accent as a second code point.
        const QString whole = QString(f.limit - 1, QLatin1Char('a')) + QStringLiteral("e\u0301") + QString(5000, QLatin1Char('b'));
        const QString cut = QString(f.limit - 1, QLatin1Char('a')) + QStringLiteral("e\u0301…");

        f.text(session) = whole;
        // Encoding cuts the text, and decoding leaves the cut result unchanged.
        std::optional<Session> written = DocumentJson::decodeSession(*DocumentJson::encodeSession(session));
        ASSERT_TRUE(written);
        EXPECT_EQ(f.text(*written), cut) << "when written";

        // A file that holds the whole text, as another program may write it.
        f.text(session) = QStringLiteral("@@whole@@");
        QByteArray file = *DocumentJson::encodeSession(session);
        file.replace("@@whole@@", whole.toUtf8());
        std::optional<Session> read = DocumentJson::decodeSession(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(f.text(*read), cut) << "when read";

        // Exactly limit characters: kept whole, with no … added.
        const QString atTheLimit(f.limit, QLatin1Char('c'));
        f.text(session) = atTheLimit;
        std::optional<Session> kept = DocumentJson::decodeSession(*DocumentJson::encodeSession(session));
        ASSERT_TRUE(kept);
        EXPECT_EQ(f.text(*kept), atTheLimit);
    }
}

// Line breaks and control characters in a stored text, as another program or
// an older Tavelo may have written them, are read in the form the text's
// field gives: one line with a space for each break, or its lines kept, and
// no control characters either way. References to files are read as stored.
TEST(DocumentJson, StoredTextsAreReadOnOneLineOrWithTheirLines)
{
    using Text = std::function<QString&(Session&)>;
    // Returns an accessor for the text of the layer at position.
    const auto layer = [](int position) {
        return [position](Session& s) -> QString& { return s.photos[0].settings.layers[position].text; };
    };
    // Traced: \r\n, U+2028 and U+0085 each become one space on one line, or a newline where lines
    // are kept. The tab becomes a space in both forms, and U+0001 and U+007F vanish. Hence "Summ
    // er in Arles !" and "Summ\ner in\nArles\n!".
    const QString stored = QStringLiteral("Summ\r\ner\u0001\tin\u2028Arles\u007f\u0085!");
    const QString oneLine = QStringLiteral("Summ er in Arles !");
    const QString lines = QStringLiteral("Summ\ner in\nArles\n!");
    const struct {
        const char* field;
        Text text;
        QString read;
    } fields[] = {
        {"photo name", [](Session& s) -> QString& { return s.photos[0].name; }, oneLine},
        {"saved style name", [](Session& s) -> QString& { return s.presets[0].name; }, oneLine},
        {"film stock", [](Session& s) -> QString& { return s.photos[0].settings.film->stock; }, oneLine},
        {"film top label", [](Session& s) -> QString& { return *s.photos[0].settings.film->topLabel; }, oneLine},
        {"film bottom label", [](Session& s) -> QString& { return *s.photos[0].settings.film->bottomLabel; },
         oneLine},
        {"brand", layer(LayerIndex::brand), oneLine},
        {"camera model", layer(LayerIndex::model), oneLine},
        {"camera settings", layer(LayerIndex::exif), oneLine},
        {"watermark", layer(LayerIndex::watermark), oneLine},
        {"capture date", layer(LayerIndex::date), oneLine},
        {"title", layer(LayerIndex::title), lines},
        {"caption", layer(LayerIndex::caption), lines},
        {"a saved style's camera model",
         [](Session& s) -> QString& { return s.presets[0].settings.layers[LayerIndex::model].text; }, oneLine},
        {"a saved style's caption",
         [](Session& s) -> QString& { return s.presets[0].settings.layers[LayerIndex::caption].text; }, lines},
        {"the last style's film label",
         [](Session& s) -> QString& { return *s.lastStyle->film->topLabel; }, oneLine},
        {"photo file", [](Session& s) -> QString& { return s.photos[0].file; }, stored},
        {"layer id", [](Session& s) -> QString& { return s.photos[0].settings.layers[0].id; }, stored},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        // Film labels are made present, and the same settings also serve as the last style, so
        // every accessor in the table has a target.
        FrameSettings filmed;
        filmed.film = FilmOptions{};
        filmed.film->topLabel = QString();
        filmed.film->bottomLabel = QString();
        PhotoItem photo = samplePhoto();
        photo.settings = filmed;
        Session session{{photo}, std::nullopt, {SavedPreset{QUuid::createUuid(), QStringLiteral("p"), {}, {}}}, filmed};
        // One field at a time holds the stored text. The photo file and the layer id must come
        // back exactly as stored.
        f.text(session) = stored;
        const std::optional<QByteArray> file = DocumentJson::encodeSession(session);
        ASSERT_TRUE(file);
        std::optional<Session> read = DocumentJson::decodeSession(*file);
        ASSERT_TRUE(read);
        EXPECT_EQ(f.read, f.text(*read));
    }
}

// A stored text is cleaned first and cut after: control characters among
// the words take no room, and halves of surrogate pairs (which JSON escapes
// can state) are dropped, as they would show as boxes. A cut keeps whole
// characters, however many code units each takes.
TEST(DocumentJson, StoredTextsAreCleanedBeforeTheyAreCut)
{
    // One character built from three emoji and two joiners: eight UTF-16 code units.
    const QString family = QString::fromUtf8("👨\u200d👩\u200d👧");
    const QString smile = QString::fromUtf8("😀");
    const auto u = [](char16_t c) { return QString(QChar(c)); };
    struct Case {
        const char* name;
        QString stored;
        QString photoName; // one line, at most 255 characters
        QString title; // lines kept, at most 2000 characters
        QString label; // a film label or a one-line layer: one line, at most 2000 characters
    };
    // Cleaning runs before cutting, so 300 controls between Summer and Beach take no room in a
    // 255-character name, and a megabyte of controls leaves empty text rather than a failed
    // decode. 254 a's, a smiley and b make 256 characters, so a name keeps the smiley whole and
    // ends in …. 300 families are 2400 code units, yet as 300 characters they fit a title or
    // label.
    const Case cases[] = {
        {"controls among the words, past a name's length", "Summer" + controls(300) + "Beach", "SummerBeach",
         "SummerBeach", "SummerBeach"},
        {"a megabyte of controls", controls(1 << 20), "", "", ""},
        {"a word amid a megabyte of controls", controls(1 << 19) + "Beach" + controls(1 << 19), "Beach", "Beach",
         "Beach"},
        {"breaks", QStringLiteral("Summer\r\nin\u2028Arles"), "Summer in Arles", "Summer\nin\nArles",
         "Summer in Arles"},
        {"a lone high surrogate", "Sum" + u(0xD800) + "mer", "Summer", "Summer", "Summer"},
        {"a lone low surrogate", "Sum" + u(0xDC00) + "mer", "Summer", "Summer", "Summer"},
        {"a pair the wrong way round", "Sum" + u(0xDC00) + u(0xD800) + "mer", "Summer", "Summer", "Summer"},
        {"a whole pair", "Sun " + smile, "Sun " + smile, "Sun " + smile, "Sun " + smile},
        {"a pair at a name's last character", QString(254, u'a') + smile + "b", QString(254, u'a') + smile + "…",
         QString(254, u'a') + smile + "b", QString(254, u'a') + smile + "b"},
        {"emoji families past a name's length", family.repeated(300), family.repeated(255) + "…",
         family.repeated(300), family.repeated(300)},
    };
    using Text = std::function<QString&(PhotoItem&)>;
    const auto layer = [](int position) {
        return [position](PhotoItem& p) -> QString& { return p.settings.layers[position].text; };
    };
    const struct {
        const char* field;
        Text text;
        // Pointer to the Case member that holds what this field must read back.
        QString Case::*read;
    } fields[] = {
        {"photo name", [](PhotoItem& p) -> QString& { return p.name; }, &Case::photoName},
        {"title", layer(LayerIndex::title), &Case::title},
        {"film top label", [](PhotoItem& p) -> QString& { return *p.settings.film->topLabel; }, &Case::label},
        {"film bottom label", [](PhotoItem& p) -> QString& { return *p.settings.film->bottomLabel; }, &Case::label},
        {"camera model", layer(LayerIndex::model), &Case::label},
        {"capture date", layer(LayerIndex::date), &Case::label},
    };
    PhotoItem photo = samplePhoto();
    photo.settings.film = FilmOptions{};
    photo.settings.film->topLabel = photo.settings.film->bottomLabel = QString();
    // Spaces become underscores, so "photo name" gives @@photo_name@@.
    const auto placeholder = [](const char* field) { return "@@" + QByteArray(field).replace(' ', '_') + "@@"; };
    // Each field gets its own placeholder. The session is encoded once, and each case swaps its
    // text into a fresh copy of those bytes.
    for (const auto& f : fields)
        f.text(photo) = QString::fromLatin1(placeholder(f.field));
    const QByteArray written = *DocumentJson::encodeSession(Session{{photo}, std::nullopt, {}, std::nullopt});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = written;
        for (const auto& f : fields)
            file.replace(placeholder(f.field), escaped(c.stored));
        std::optional<Session> read = DocumentJson::decodeSession(file);
        ASSERT_TRUE(read);
        for (const auto& f : fields)
            EXPECT_EQ(f.text(read->photos[0]), c.*f.read) << f.field;
    }
}
