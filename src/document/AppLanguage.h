#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The interface language. Every user-visible text is written inline in three
// forms; `text` picks the one for the language to show now.
class AppLanguage {
public:
    enum Code { zh, en, fr };

    // Reads the "language" preference each time: "zh", "en" or "fr" win;
    // anything else follows the first preferred system language.
    static Code current();

    // The Chinese, English or French form, by `current()`. Literals are UTF-8.
    static QString text(const char* zh, const char* en, const char* fr);
    static QString text(const QString& zh, const QString& en, const QString& fr);

    // One text's three forms kept in a table (constexpr tables too) until it
    // is shown; `text()` picks the form as `AppLanguage::text` does.
    struct Texts {
        const char* zh;
        const char* en;
        const char* fr;
        QString text() const;
    };

    static QString rawValue(Code code);

    // Tests replace the system's preferred languages; nullopt restores them.
    static void setPreferredLanguagesForTesting(std::optional<QStringList> languages);
};
