#pragma once

class QComboBox;

// Expects `combo` to be measured for the texts it holds now: its size hint is
// the one it takes when it measures itself afresh, and, while it is shown,
// its current text fits the field it is drawn in.
void expectMeasuredForItsTexts(QComboBox* combo);
