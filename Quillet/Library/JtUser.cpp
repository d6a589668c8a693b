#include "JtUser.h"

namespace Quillet {

JtUser::JtUser(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

qint64 JtUser::savedChars() const { return integerValue(u"savedChars").value_or(0); }
void JtUser::setSavedChars(qint64 characters) { setValue(u"savedChars", characters); }
double JtUser::savedMinutes() const { return doubleValue(u"savedMinutes").value_or(0.0); }
void JtUser::setSavedMinutes(double minutes) { setValue(u"savedMinutes", minutes); }
qint64 JtUser::wordsPerMinute() const { return integerValue(u"wordsPerMinute").value_or(0); }
void JtUser::setWordsPerMinute(qint64 words) { setValue(u"wordsPerMinute", words); }

} // namespace Quillet
