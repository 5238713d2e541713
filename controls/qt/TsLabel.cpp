/*
 * Answers whether the label is skinned from its manager reference alone.
 */
#include "controls/qt/TsLabel.h"

#include "controls/TsCommonData.h"

TsLabel::TsLabel(QWidget* parent) : QLabel(parent) {}

bool TsLabel::Skinned() const {
    return LabelSkinned(skinManager_.get());
}
