#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QString>

namespace Quillet {

// An object of the entity "User": the statistics record; the library holds one.
class JtUser : public Platform::ManagedObject {
    Q_OBJECT
public:
    JtUser(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    qint64 savedChars() const; // 0 when missing, as the other two
    void setSavedChars(qint64 characters);
    double savedMinutes() const;
    void setSavedMinutes(double minutes);
    qint64 wordsPerMinute() const;
    void setWordsPerMinute(qint64 words);

    // Adds one expansion's saving; the character count stops at its largest value.
    void addSavedCharacters(qint64 characters, double minutes);
    // Takes over the counts of a duplicate record: sums that cannot overflow, and the larger
    // words-per-minute value (a rate, not a quantity to add).
    void mergeDuplicate(const JtUser& other);

    // "You have saved … of typing with Quillet." (useYou) or the first-person form.
    QString savedTimeSentence(bool useYou) const;
    QString description() const;
};

} // namespace Quillet
