#pragma once

#include <QObject>
#include <QPalette>

#include <optional>

// The desktop's own light or dark scheme, which the window follows when the
// user's appearance choice is "system": the portal's colour-scheme preference
// where the desktop states one, else the lightness of the palette the
// platform gave the application at start.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& shared();

    bool systemIsDark() const;

    // Tests pin the desktop's scheme; nullopt restores the real one.
    void setSystemDarkForTesting(std::optional<bool> dark);

signals:
    void systemSchemeChanged();

private:
    Appearance();
    void setPortalScheme(const QVariant& value);

    QPalette platformPalette_;
    std::optional<bool> portalDark_;
    std::optional<bool> testDark_;
};
