#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The five font styles a text layer can take, in the order the pickers offer them.
struct FontChoice {
    QString tag;   // the stored style name
    QString title; // in the interface language
};

QList<FontChoice> fontChoices();

// The tags as a picker's row values, and the titles in the same order.
QVariantList fontChoiceTags();
QStringList fontChoiceTitles();
