#pragma once

#include "Platform/Store/ObjectID.h"
#include "Platform/Text/AttributedString.h"

namespace Quillet {

class PasteController;

// Where an expansion waits while the user fills in its macros. The presenter ends the wait
// with PasteController::continueWithFilledInText or PasteController::cancelFillIn.
class FillInPresenter {
public:
    virtual ~FillInPresenter() = default;
    virtual void showTextReplacementWindow(const Platform::AttributedString& text,
                                           const Platform::ObjectID& snippet,
                                           PasteController& controller) = 0;
};

// Stands in until the fill-in window exists: the expansion is cancelled, as if the user had
// chosen Cancel, so the typed abbreviation stays and the clipboard is untouched.
class CancellingFillInPresenter final : public FillInPresenter {
public:
    void showTextReplacementWindow(const Platform::AttributedString& text, const Platform::ObjectID& snippet,
                                   PasteController& controller) override;
};

} // namespace Quillet
