#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One section of a grouped form: an optional header, its rows on a rounded
// card separated by hairlines, and an optional footer. Hidden rows take no
// place and no rule.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(QWidget* parent = nullptr);

    // An empty text hides the header or footer.
    void setHeader(const QString& text);
    void setFooter(const QString& text);

    void addRow(QWidget* row);
    // A row with `label` leading and `control` trailing; returns the label.
    QLabel* addLabeledRow(QWidget* control);

private:
    QLabel* header_;
    QLabel* footer_;
    QWidget* card_;
    QVBoxLayout* rows_;
};
