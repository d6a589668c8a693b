#pragma once

#include <QPointer>

namespace Quillet {

// The object behind a handle while it still exists and is not deleted from its context;
// null otherwise. Models hand out only live objects, so that a step running later never
// touches a deleted snippet or folder.
template <typename T> T* liveObject(const QPointer<T>& handle)
{
    return handle && handle->isAlive() ? handle.data() : nullptr;
}

} // namespace Quillet
