#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One built-in film stock: the name stored in FilmOptions.stock, the marking
// printed on the film edge, the picker heading and whether the marking is real.
struct FilmStock {
    QString name;
    QString marking;
    QString brand;
    bool verified = true;

    const QString& id() const { return name; }
    friend bool operator==(const FilmStock&, const FilmStock&) = default;
};

size_t qHash(const FilmStock& stock, size_t seed = 0);

namespace FilmStockCatalog {

// The marking of rows whose edge print is still to be verified.
inline const QString placeholderMarking = QStringLiteral("[NEW EDGE MARKING — VERIFY]");

const QList<FilmStock>& all();
// Verified rows in table order: what the pickers offer.
const QList<FilmStock>& available();
// Distinct brands of the available rows, in order of first appearance.
const QStringList& brands();

// The first row whose name, then marking, equals `named` exactly.
std::optional<FilmStock> item(const QString& named);

// The text the film edge prints: a usable custom label, else the stock's
// marking (empty for an unverified stock), else the stock text itself.
QString printableLabel(const std::optional<QString>& label, const QString& stock);

} // namespace FilmStockCatalog
