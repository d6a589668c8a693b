#pragma once

#include <functional>

class QListView;
class QModelIndex;

namespace Platform::Accessibility {

// Reads the rows of `list` for which `isHeading` holds as headings, the titles over the rows
// that follow them, and the others as list items. Qt's own list interface reads every row as a
// list item, so a screen reader would offer a title as one more row to choose.
void readRowsAsHeadings(QListView& list, std::function<bool(const QModelIndex&)> isHeading);

} // namespace Platform::Accessibility
