#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// One remark on photography, shown on the success screens.
struct PhotographyQuote {
    QUuid id;
    QString zh;
    QString en;
    QString zhAuthor;
    QString enAuthor;
    std::optional<QString> fr;

    // The remark in the interface language; French falls back to English.
    QString text() const;
    // "— " and the author: the Chinese name for Chinese, else the Latin one.
    QString authorLine() const;
};
