/*
 * Maps a layout class name to a new sequence button or label, which the caller then owns through
 * the returned pointer.
 */
#include "ui/SequenceControls.h"

std::unique_ptr<toolkit::Control> CreateSequenceControl(std::wstring_view className) {
    if (toolkit::EqualsNoCase(className, L"SequenceButton")) return std::make_unique<CSequenceButtonUI>();
    if (toolkit::EqualsNoCase(className, L"SequenceLabel")) return std::make_unique<CSequenceLabelUI>();
    return nullptr;
}
