#pragma once

namespace Quillet {

// Stores `value` in `field` and sends `changed` of `owner` when it differs.
template <typename Owner, typename T, typename Signal>
void assignPublished(Owner* owner, T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(owner->*changed)();
}

} // namespace Quillet
