#pragma once

#include "document/FilmFormatNames.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the user chooses for the film strip of a film frame. A default-built
// value holds every default.
struct FilmOptions {
    QString stock = QStringLiteral("Kodak Portra 400");
    std::optional<FilmFormat> format;
    bool perforations = true;
    bool light = false;
    bool showsNumber = true;
    int number = 1;
    std::optional<QString> topLabel;
    std::optional<QString> bottomLabel;

    // The format to draw: an absent format means 35 mm.
    FilmFormat effectiveFormat() const { return format.value_or(FilmFormat::mm35); }

    // Names of the film stocks a picker offers, in catalogue order.
    static QStringList stocks();

    friend bool operator==(const FilmOptions&, const FilmOptions&) = default;
};

// number + offset without overflow (stored numbers come from outside input).
int advancedFrameNumber(int number, long long offset);
