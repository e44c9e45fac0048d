#pragma once

#include <QList>
#include <QString>

// The five font styles a text layer can take, in the order the pickers offer them.
struct FontChoice {
    QString tag;   // the stored style name
    QString title; // in the interface language
};

QList<FontChoice> fontChoices();
