#pragma once

#include <QMenu>

// A pop-up menu whose entries each carry a symbol before their title, tinted
// like the title. A destructive entry (one that throws work away) shows its
// title and symbol in red, so it reads as such before it is chosen.
class SymbolMenu : public QMenu {
    Q_OBJECT
public:
    explicit SymbolMenu(QWidget* parent = nullptr);

    QAction* addEntry(const QString& symbol, const QString& title, bool destructive = false);
    static bool isDestructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
