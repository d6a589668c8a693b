#pragma once

#include "Platform/Store/ManagedObject.h"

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
};

} // namespace Quillet
