#pragma once

#include "Platform/Store/ManagedObjectModel.h"

#include <memory>

namespace Quillet {

// The model "Quillet": the entities "Snippet", "Category", "App" and "User". Their names, and
// those of their attributes and relationships, are part of the stored format.
std::shared_ptr<const Platform::ManagedObjectModel> libraryModel();

} // namespace Quillet
