#pragma once

#include <QObject>

#include <optional>

// The desktop's reduce-motion and increased-contrast settings: the portal's
// own keys where the desktop has them, else GNOME's animation and
// high-contrast switches; off when neither is available.
class Accessibility : public QObject {
    Q_OBJECT
public:
    static Accessibility& shared();

    bool reduceMotion() const;
    bool increasedContrast() const;

    // Tests pin the settings; nullopt restores the desktop's.
    void setReduceMotionForTesting(std::optional<bool> on);
    void setIncreasedContrastForTesting(std::optional<bool> on);

signals:
    void changed();

private:
    Accessibility();
    void refresh();

    bool reduceMotion_ = false;
    bool increasedContrast_ = false;
    std::optional<bool> testReduceMotion_;
    std::optional<bool> testIncreasedContrast_;
};
