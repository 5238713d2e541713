/*
 * Keeps a control's skin index in step with its section and the manager in reach: the constructor
 * and each setter store their value, then recompute the index. Skinned checks that index, the
 * manager and the owner before saying yes.
 */
#include "controls/TsCommonData.h"

#include <algorithm>

TsCommonData::TsCommonData(const void* ownerControl, std::u16string defaultSection)
    : ownerControl_(ownerControl), defaultSection_(std::move(defaultSection)),
      skinSection_(defaultSection_) {
    UpdateIndexes();
}

void TsCommonData::SetSkinSection(const std::u16string& section) {
    skinSection_ = section.empty() ? defaultSection_ : section;
    UpdateIndexes();
}

void TsCommonData::SetSkinManager(TsSkinManager* manager) {
    skinManager_.reset(manager);
    UpdateIndexes();
}

TsSkinManager* TsCommonData::ManagerInReach() const {
    return skinManager_.get() ? skinManager_.get() : DefaultManager;
}

void TsCommonData::UpdateIndexes() {
    const TsSkinManager* manager = ManagerInReach();
    // Reset first, so a missing manager or section leaves -1 rather than an index from an earlier
    // manager.
    skinIndex_ = -1;
    if (!manager)
        return;
    const auto& sections = manager->SkinSections;
    const auto found = std::find(sections.begin(), sections.end(), skinSection_);
    if (found != sections.end())
        skinIndex_ = static_cast<int>(found - sections.begin());
}

bool TsCommonData::Skinned(bool checkSkinActive) const noexcept {
    const TsSkinManager* manager = ManagerInReach();
    if (!manager || manager->Destroying())
        return false;
    // The bounds check also catches an index left stale after the manager's sections shrink.
    if (skinIndex_ < 0 || static_cast<std::size_t>(skinIndex_) >= manager->SkinSections.size())
        return false;
    if (!ownerControl_ || ownerDestroying_)
        return false;
    return !checkSkinActive || manager->Active;
}

bool LabelSkinned(const TsSkinManager* own) {
    const TsSkinManager* manager = own ? own : DefaultManager;
    return manager && manager->Active;
}
