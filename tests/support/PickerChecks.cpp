#include "support/PickerChecks.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

void expectMeasuredForItsTexts(QComboBox* combo)
{
    SCOPED_TRACE(combo->objectName().toStdString());
    const int held = combo->sizeHint().width();
    // A change of policy makes a box measure itself again.
    const QComboBox::SizeAdjustPolicy policy = combo->sizeAdjustPolicy();
    combo->setSizeAdjustPolicy(policy == QComboBox::AdjustToContents ? QComboBox::AdjustToContentsOnFirstShow
                                                                     : QComboBox::AdjustToContents);
    combo->setSizeAdjustPolicy(policy);
    EXPECT_EQ(held, combo->sizeHint().width());
    if (!combo->isVisible())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->currentText()), field.width())
        << combo->currentText().toStdString();
}
