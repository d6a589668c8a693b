#pragma once

namespace Quillet {

// What the paste controller asks for at the start of an expansion when "PlaySound" is on.
class ExpansionSound {
public:
    virtual ~ExpansionSound() = default;
    virtual void playExpansionSound() = 0;
};

} // namespace Quillet
